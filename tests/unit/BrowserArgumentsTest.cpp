// The browser's command line for a lasting profile and for a temporary one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "page/cdp/BrowserProcess.h"

using page::cdp::BrowserProcess;

TEST(BrowserArguments, ALastingProfileHasItsCacheCappedAndCookiesKeptWithoutAKeyring) {
    struct Row {
        const char* name;
        std::string profile;
        std::string cache;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // In the lasting row, the profile and cache folders are used as given, and the temporary
    // folder "/tmp/own" must not appear. In the temporary row, both are empty: "/tmp/own", the
    // third argument to arguments(), becomes the user data dir and no cache size is passed.
    const Row rows[] = {
        {"lasting",
         "/home/u/.local/share/lanqifm/browser",
         "/home/u/.cache/lanqifm/browser",
         {"--user-data-dir=/home/u/.local/share/lanqifm/browser",
          "--disk-cache-dir=/home/u/.cache/lanqifm/browser", "--disk-cache-size=1000",
          "--password-store=basic"},
         {"--user-data-dir=/tmp/own"}},
        {"temporary",
         "",
         "",
         {"--user-data-dir=/tmp/own", "--password-store=basic"},
         {"--disk-cache-size=1000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BrowserProcess::Options options;
        options.profile = row.profile;
        options.diskCache = row.cache;
        // The size is set in both rows, so the temporary row checks that it is left out there, not
        // merely unset.
        options.diskCacheBytes = 1000;
        const std::vector<std::string> args =
            BrowserProcess::arguments("/usr/lib/chromium/chromium-headless-shell", options,
                                      "/tmp/own");
        const auto has = [&](const std::string& a) {
            return std::find(args.begin(), args.end(), a) != args.end();
        };
        for (const std::string& a : row.present) EXPECT_TRUE(has(a)) << a;
        for (const std::string& a : row.absent) EXPECT_FALSE(has(a)) << a;
        // Exactly one user data dir in every case: a lasting profile must not get the temporary
        // folder beside it.
        EXPECT_EQ(std::count_if(args.begin(), args.end(),
                                [](const std::string& a) { return a.starts_with("--user-data-dir="); }),
                  1);
    }
}
