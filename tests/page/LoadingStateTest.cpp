// The page host counts a page as loading while a request of its documents is on its way. The end
// of a frame's own document is not always told: the frame stopped it while it arrived, the frame
// went away, or it moved to a process that reports to its own target. The page still stops
// counting as loading once its frames have stopped, long before such a request is forgotten
// (after 30 s).
#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "PageTestSupport.h"

using namespace std::chrono_literals;
using pagetest::SharedBrowser;

namespace {

struct Lost {
    const char* name;
    // Served by the test's server; "/unfinished/..." sends the whole page but its answer never
    // ends.
    const char* address;
};

class LostEnd : public ::testing::TestWithParam<Lost> {};

TEST_P(LostEnd, ThePageSettlesAllTheSame) {
    pagetest::LoopbackServer server;
    const std::string head = "<!doctype html><meta charset=utf-8><p>到了</p>";
    // Tells the page around it that it is arriving.
    server.put("/arriving.html", head + "<script>parent.postMessage('arriving', '*')</script>");
    server.put("/stopping.html", head + "<script>window.stop()</script>");
    const std::string frame = "<iframe src='/unfinished/arriving.html'></iframe>";
    server.put("/removing.html",
               head + frame +
                   "<script>addEventListener('message', () => "
                   "document.querySelector('iframe').remove())</script>");
    server.put("/leaving.html", head + frame +
                                    "<script>addEventListener('message', () => { "
                                    "document.querySelector('iframe').src = 'about:blank'; "
                                    "})</script>");
    server.put("/elsewhere.html", head + "<iframe src='" +
                                      server.url("/arriving.html", "localhost") + "'></iframe>");

    auto& loop = SharedBrowser::loop();
    page::PageAutomation page(loop);
    page.attach(&SharedBrowser::host());
    page.navigate(server.url(GetParam().address));
    ASSERT_TRUE(page.waitForText("到了", 10000));
    const auto start = loop.now();
    EXPECT_TRUE(pagetest::waitFor(loop, 20s, [&] { return !page.busy(); }))
        << "still loading after 20 s";
    RecordProperty("settled_ms", static_cast<int>((loop.now() - start) / 1ms));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LostEnd,
    ::testing::Values(Lost{"StoppedWhileItsDocumentArrives", "/unfinished/stopping.html"},
                      Lost{"FrameRemovedWhileItsDocumentArrives", "/removing.html"},
                      Lost{"FrameLeftWhileItsDocumentArrives", "/leaving.html"},
                      Lost{"FrameOfAnotherSite", "/elsewhere.html"}),
    [](const ::testing::TestParamInfo<Lost>& info) { return info.param.name; });

}  // namespace
