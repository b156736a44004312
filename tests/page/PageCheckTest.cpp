/*
 * Runs app::PageCheck::run on real addresses and checks its exit status and report: what it finds
 * on the full station page, on pages that lack optional or required parts, on a missing file, and
 * on a page that never finishes loading. The report goes to a temporary file that check reads back
 * into memory, so each case can search it for expected lines.
 */
#include "app/program/PageCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PageTestSupport.h"

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

// run writes into the temporary file; rewinding before the read loop is needed, or fread would
// start at the end and return nothing.
Outcome check(const std::string& address) {
    std::FILE* out = std::tmpfile();
    Outcome outcome;
    outcome.status = app::PageCheck::run(address, out);
    std::rewind(out);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) outcome.output.append(buffer, n);
    std::fclose(out);
    return outcome;
}

const std::string kStation = std::string("file://") + LANQI_SOURCE_DIR + "/station/index.html";

TEST(PageCheckTest, TellsWhatThePlayerFindsOnThePage) {
    struct Case {
        std::string address;
        int status;
        std::vector<std::string> lines;  // each must be in the output
    };
    const Case cases[] = {
        {kStation,
         0,
         {"readyState\tfound\tcomplete\n", "className=channel-name\tfound\t热歌\n",
          "className=fm-song-title, first a\tfound\t山岚初起\n",
          "className=fm-album-name, first a\tfound\t岚\n",
          "className=fm-artist-name, first a\tfound\t林栖\n",
          "className=fm-lrc-main ui-lrc ui-lrc-vertical lrc, every li\tfound\t16 lines, ",
          "title=下一首[→] (link)\tfound\t下一首[→]\n", "class=next-page has-click (link)\tfound\t换台\n",
          "class=fm-album, first img\tfound\tfile://",
          "title=喜欢 (link, optional)\tfound\tfm-like (not liked)\n",
          "title=不再播放 (link, optional)\tfound\t不再播放\n"}},
        // A page without the optional links meets the contract all the same.
        {pagetest::fixtureUrl("service.html"),
         0,
         {"title=喜欢 (link, optional)\tnot found (optional)\n",
          "title=不再播放 (link, optional)\tnot found (optional)\n"}},
        // A song without lyrics still has the list: every fact is there.
        {kStation + "?lyrics=none", 0, {"every li\tfound\t0 lines, no current line\n"}},
        {kStation + "?bg=none", 1, {"className=fm-bg-default\tnot found\n", "热歌"}},
        {kStation + "?restructure=0", 1, {"className=fm-song-title, first a\tnot found\n"}},
        {pagetest::fixtureUrl("elements.html"), 1, {"className=channel-name\tnot found\n"}},
        {"file:///nonexistent/lanqifm/index.html", 1,
         {"file:///nonexistent/lanqifm/index.html: the page cannot be loaded: ERR_FILE_NOT_FOUND\n"}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = check(c.address);
        EXPECT_EQ(outcome.status, c.status) << c.address << "\n" << outcome.output;
        for (const std::string& line : c.lines) {
            EXPECT_NE(outcome.output.find(line), std::string::npos)
                << c.address << " lacks: " << line << "\n" << outcome.output;
        }
    }
}

TEST(PageCheckTest, APageThatNeverCompletesIsGivenUpAfterTheTimeOut) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = check(kStation + "?load=600000");
    // Elapsed time is measured from outside run so the report of the time-out can be checked
    // against how long the check really took.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, kStation + "?load=600000: the page did not finish loading within " +
                                  std::to_string(app::PageCheck::kLoadTimeout.count()) + " s\n");
    // Bounded by the time-out and a browser start and stop, not by the page.
    EXPECT_LT(took, app::PageCheck::kLoadTimeout + std::chrono::seconds(30));
}

}  // namespace
