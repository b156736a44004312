// Every query the player makes of the service page, against a fixture laid out like it.
#include <gtest/gtest.h>

#include "PageTestSupport.h"

using page::PageObject;
using page::PageObjectList;
using pagetest::fixtureUrl;
using pagetest::openPage;

namespace {

// Reads the first "a" (or "img") inside the element of the query, as the player's poll does.
std::string firstInner(page::PageAutomation& page, const std::string& query, const std::string& tag,
                       bool src = false) {
    PageObject el;
    if (!page.findElement(query, el)) return "<none>";
    PageObjectList inner;
    if (page.getElementsByTagName(el, tag, &inner) == 0) return "<empty>";
    // Only the first match is read: its src for an image, its inner text otherwise.
    return src ? page.src(inner[0]) : page.innerText(inner[0]);
}

// Gives the className of each li under the lyric list in document order; callers index the result
// directly, so they depend on the fixture having the list and its lines.
std::vector<std::string> lyricClasses(page::PageAutomation& page) {
    PageObject lrc;
    page.findElement("className=fm-lrc-main ui-lrc ui-lrc-vertical lrc", lrc);
    PageObjectList lines;
    page.getElementsByTagName(lrc, "li", &lines);
    std::vector<std::string> out;
    for (auto& li : lines) out.push_back(page.attribute(li, "className"));
    return out;
}

}  // namespace

TEST(ServicePage, ReadsEveryFactThePlayerPolls) {
    auto page = openPage(fixtureUrl("service.html"));
    // busy is checked only after waitUntilComplete reports the load done.
    EXPECT_TRUE(page->waitUntilComplete());
    EXPECT_FALSE(page->busy());

    PageObject el;
    ASSERT_TRUE(page->findElement("className=channel-name", el));
    EXPECT_EQ(page->innerText(el), "舒缓");
    EXPECT_EQ(firstInner(*page, "className=fm-song-title", "a"), "第一首歌");
    EXPECT_EQ(firstInner(*page, "className=fm-album-name", "a"), "专辑一");
    EXPECT_EQ(firstInner(*page, "className=fm-artist-name", "a"), "歌手一");
    // "class=fm-album" also matches "fm-album-name"; the cover comes first in the page.
    std::string cover = firstInner(*page, "class=fm-album", "img", true);
    EXPECT_EQ(cover, fixtureUrl("cover.png"));

    PageObject lrc;
    ASSERT_TRUE(page->findElement("className=fm-lrc-main ui-lrc ui-lrc-vertical lrc", lrc));
    PageObjectList lines;
    ASSERT_EQ(page->getElementsByTagName(lrc, "li", &lines), 3);
    EXPECT_EQ(page->innerText(lines[0]), "第一行");
    EXPECT_EQ(page->innerText(lines[2]), "第三行");
    EXPECT_EQ(lyricClasses(*page),
              (std::vector<std::string>{"ui-lrc-sentence", "ui-lrc-sentence ui-lrc-current",
                                        "ui-lrc-sentence"}));
}

TEST(ServicePage, PicturesOfTheBackgroundAndTheCoverAreBmpFiles) {
    auto page = openPage(fixtureUrl("service.html"));
    // The element's picture comes back as the bytes of a whole BMP file; 54 bytes cover the file
    // header and the info header, enough to read every field checked below.
    auto bmp = page->elementImageOf("className=fm-bg-default");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Reads a little-endian 32-bit value at a byte offset; the top byte is made unsigned before
    // its shift so a byte of 128 or more does not shift into the sign bit of int.
    auto le32 = [&](std::size_t at) {
        return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 |
               static_cast<unsigned>(bmp[at + 3]) << 24;
    };
    // Offset 2 holds the file size, which must equal the number of bytes returned.
    EXPECT_EQ(le32(2), bmp.size());
    // Offset 18 holds the width in pixels and offset 22 the height.
    EXPECT_EQ(le32(18), 300u);  // the element's box
    EXPECT_EQ(le32(22), 200u);
    // Offset 28 holds bits per pixel: 24 means three bytes per pixel and no palette.
    EXPECT_EQ(bmp[28], 24);
    // The middle pixel is the element's colour (stored blue, green, red).
    std::size_t row = (300 * 3 + 3) & ~3u;
    // Offset 10 holds where the pixel data begins; row 100 and column 150 are the middle of 300 by
    // 200, and row 100 is the middle whichever way the rows are stored.
    std::size_t at = le32(10) + 100 * row + 150 * 3;
    // Each channel may differ by up to 2 from the element's colour.
    EXPECT_NEAR(bmp[at], 200, 2);
    EXPECT_NEAR(bmp[at + 1], 40, 2);
    EXPECT_NEAR(bmp[at + 2], 20, 2);

    std::string cover = firstInner(*page, "class=fm-album", "img", true);
    // The cover is found again by its src, matched against the exact address read above.
    auto coverBmp = page->elementImageOf("src=" + cover);
    ASSERT_GE(coverBmp.size(), 54u);
    // Only the low byte of the width is checked: the cover's picture is 64 pixels wide.
    EXPECT_EQ(coverBmp[18], 64);
    // A query that finds nothing gives an empty vector, not a picture.
    EXPECT_TRUE(page->elementImageOf("className=no-such-element").empty());
}

TEST(ServicePage, CommandsClickThePagesLinks) {
    auto page = openPage(fixtureUrl("service.html"));
    auto& loop = pagetest::SharedBrowser::loop();
    // Pause: "className=play" finds the first a whose class contains play.
    EXPECT_TRUE(page->clickLink("className=play"));
    EXPECT_EQ(page->evaluateScript("document.body.dataset.playing"), "false");
    // Resume: the link is now "play stop".
    EXPECT_TRUE(page->clickLink("className=play stop"));
    EXPECT_EQ(page->evaluateScript("document.body.dataset.playing"), "true");
    // The next song: the title with its brackets.
    EXPECT_TRUE(page->clickLink("title=下一首[→]"));
    EXPECT_EQ(firstInner(*page, "className=fm-song-title", "a"), "第2首歌");
    // The channel list view and back.
    EXPECT_TRUE(page->clickLink("class=next-page has-click"));
    EXPECT_EQ(
        page->evaluateScript("getComputedStyle(document.querySelector('.channel-view')).display"),
        "block");
    PageObject scene;
    // A scene's text is matched without spaces and a channel's with one space on each side; the
    // query's text must carry the entry's spaces.
    ASSERT_TRUE(page->findElement("innerText=工作", scene));
    page->click(scene);
    ASSERT_TRUE(page->findElement("innerText= 欧美 ", scene));
    page->click(scene);
    PageObject name;
    ASSERT_TRUE(page->findElement("className=channel-name", name));
    EXPECT_EQ(page->innerText(name), "欧美");
    EXPECT_TRUE(page->clickLink("class=prev-page"));
    EXPECT_EQ(
        page->evaluateScript("getComputedStyle(document.querySelector('.channel-view')).display"),
        "none");
    // A query that matches no link makes clickLink return false.
    EXPECT_FALSE(page->clickLink("className=no-such-link"));
    (void)loop;
}

TEST(ServicePage, TheMirrorFollowsThePageWithinAPoll) {
    auto page = openPage(fixtureUrl("service.html"));
    auto& host = pagetest::SharedBrowser::host();
    auto& loop = pagetest::SharedBrowser::loop();
    // Warm: the first reads go to the page, the repeated ones cost no round trip.
    EXPECT_EQ(lyricClasses(*page)[1], "ui-lrc-sentence ui-lrc-current");
    EXPECT_EQ(firstInner(*page, "className=fm-song-title", "a"), "第一首歌");
    // The count is taken after the warm reads; twenty more rounds of the same two reads must leave
    // it unchanged.
    auto before = host.roundTrips();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(lyricClasses(*page)[1], "ui-lrc-sentence ui-lrc-current");
        EXPECT_EQ(firstInner(*page, "className=fm-song-title", "a"), "第一首歌");
    }
    EXPECT_EQ(host.roundTrips(), before);

    // The page moves the current line by itself; the next read sees it without any click.
    page->runScript(
        "setTimeout(() => { const li = document.querySelectorAll('li');"
        "li[1].className = 'ui-lrc-sentence'; li[2].className = 'ui-lrc-sentence ui-lrc-current'; "
        "}, 50)");
    EXPECT_TRUE(pagetest::waitFor(loop, std::chrono::seconds(2), [&] {
        return lyricClasses(*page)[2] == "ui-lrc-sentence ui-lrc-current";
    }));
    // Only one line stays current: the old line lost its current class.
    EXPECT_EQ(lyricClasses(*page)[1], "ui-lrc-sentence");
}

TEST(ServicePage, BusyWhileThePageIsLoading) {
    auto page = openPage(fixtureUrl("service.html"));
    auto& loop = pagetest::SharedBrowser::loop();
    EXPECT_FALSE(page->busy());
    page->navigate(fixtureUrl("query.html"));
    // busy is true as soon as navigate returns, before the new page has loaded.
    EXPECT_TRUE(page->busy());
    EXPECT_TRUE(pagetest::waitFor(loop, std::chrono::seconds(5), [&] { return !page->busy(); }));
    EXPECT_EQ(page->documentTitle(), "查询");
}

TEST(ServicePage, AWorkerTheMainPageStartsDoesNotKeepItBusy) {
    auto page = openPage(fixtureUrl("service.html"));
    auto& loop = pagetest::SharedBrowser::loop();
    ASSERT_FALSE(page->busy());
    // The worker posts a message at once and its handler sets the title, which is how the test
    // knows the worker ran.
    page->runScript(
        "const w = new Worker(URL.createObjectURL(new Blob(['postMessage(1)'])));"
        "w.onmessage = () => { document.title = 'worker'; };");
    ASSERT_TRUE(pagetest::waitFor(loop, std::chrono::seconds(10),
                                  [&] { return page->documentTitle() == "worker"; }));
    // A running worker the page started does not count as loading.
    EXPECT_FALSE(page->busy());
}
