/*
 * Table tests of the page-address helpers: where the default cover is found relative to a page,
 * which addresses count as pages or as local, how the browser's own error page is told apart, and
 * how a path becomes an escaped file address.
 */
#include "app/station/PageAddress.h"

#include <gtest/gtest.h>

TEST(PageAddressTest, DefaultCoverResolvesAgainstTheSiteOrTheFolderOfTheFile) {
    // Web pages take the cover from the site root whatever their path, query or fragment, while
    // file pages take it from the page's folder. The query is dropped first, so its "/y/z" adds no
    // folders. Addresses that are neither give an empty string, and the scheme's case is kept as
    // given.
    const std::pair<const char*, const char*> rows[] = {
        {"http://127.0.0.1:8000/",
         "http://127.0.0.1:8000/player/static/css/image_fm_new/album-default.jpg"},
        {"http://127.0.0.1:8000/index.html?load=12000",
         "http://127.0.0.1:8000/player/static/css/image_fm_new/album-default.jpg"},
        {"https://fm.example/deep/path/page#top",
         "https://fm.example/player/static/css/image_fm_new/album-default.jpg"},
        {"http://fm.example", "http://fm.example/player/static/css/image_fm_new/album-default.jpg"},
        {"HTTP://FM.example/x",
         "HTTP://FM.example/player/static/css/image_fm_new/album-default.jpg"},
        {"file:///opt/lanqifm/station/index.html?bg=none&lyrics=none",
         "file:///opt/lanqifm/station/player/static/css/image_fm_new/album-default.jpg"},
        {"file:///srv/a%20b/index.html",
         "file:///srv/a%20b/player/static/css/image_fm_new/album-default.jpg"},
        {"file:///station/index.html?x=/y/z",
         "file:///station/player/static/css/image_fm_new/album-default.jpg"},
        {"about:blank", ""},
        {"", ""},
    };
    for (auto [page, cover] : rows) EXPECT_EQ(app::defaultCoverAddress(page), cover) << page;
}

TEST(PageAddressTest, OnlyWebAndFileAddressesArePages) {
    // The scheme matches in any case, and an http address with no host is not a page.
    const std::pair<const char*, bool> rows[] = {
        {"http://127.0.0.1/", true},
        {"https://x", true},
        {"file:///tmp/a.html", true},
        {"FILE:///tmp/a.html", true},
        {"http://", false},
        {"about:blank", false},
        {"javascript:alert(1)", false},
        {"station/index.html", false},
        {"", false},
    };
    for (auto [text, page] : rows) EXPECT_EQ(app::isPageAddress(text), page) << text;
}

TEST(PageAddressTest, OnlyFilesAndLoopbackServersAreLocal) {
    const std::pair<const char*, bool> rows[] = {
        {"file:///opt/lanqifm/station/index.html", true},
        {"http://127.0.0.1:8000/index.html", true},
        {"http://LOCALHOST/", true},
        {"https://[::1]:8443/x", true},
        {"http://fm.example/", false},
        {"https://fm.example:443/player", false},
        // The host is what follows the last @ of the authority, not a look-alike before it.
        {"http://127.0.0.1@fm.example/", false},
        {"http://localhost.fm.example/", false},
        {"http://fm.example/?next=http://127.0.0.1/", false},
        {"about:blank", false},
    };
    for (auto [page, local] : rows) EXPECT_EQ(app::isLocalAddress(page), local) << page;
}

TEST(PageAddressTest, TheBrowsersOwnErrorPageIsKnownByItsAddress) {
    EXPECT_TRUE(app::isErrorPageAddress("chrome-error://chromewebdata/"));
    EXPECT_FALSE(app::isErrorPageAddress("http://127.0.0.1:8000/index.html"));
    EXPECT_FALSE(app::isErrorPageAddress("about:blank"));
    EXPECT_FALSE(app::isErrorPageAddress(""));
}

TEST(PageAddressTest, FileAddressesEscapeWhatIsNotPlain) {
    // Anything outside the plain set is percent-escaped byte by byte as UTF-8. A space becomes %20
    // and the three bytes of the CJK character become %E5%B2%9A. ?, # and % are escaped as well,
    // so they cannot be read as a query, a fragment or an escape.
    EXPECT_EQ(app::fileAddress("/srv/station/index.html"), "file:///srv/station/index.html");
    EXPECT_EQ(app::fileAddress("/srv/my station/岚.html"),
              "file:///srv/my%20station/%E5%B2%9A.html");
    EXPECT_EQ(app::fileAddress("/a?b#c%d"), "file:///a%3Fb%23c%25d");
}
