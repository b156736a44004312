// What a player started later asks of the one that runs: one line each way, over the socket of
// the user's display.
#include "app/desktop/SingleInstance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

using app::SingleInstance;
using Request = SingleInstance::Request;
using namespace std::chrono_literals;

TEST(SingleInstanceTest, RequestsAreLinesAndOnlyTheseLines) {
    struct Row {
        std::string line;
        std::optional<Request> request;
    };
    // Only the lowercase words raise, page and login are accepted, followed by nothing or by one
    // space and a non-empty address. raise takes no address, page needs one and login may have
    // one; some schemes, such as about: and javascript:, are refused.
    const Row rows[] = {
        {"raise", Request{}},
        {"page http://127.0.0.1:8000/", Request{"http://127.0.0.1:8000/", false}},
        {"page file:///srv/station/index.html?songLength=4",
         Request{"file:///srv/station/index.html?songLength=4", false}},
        {"login", Request{"", true}},
        {"login https://fm.example/", Request{"https://fm.example/", true}},
        {"", std::nullopt},
        {"raise ", std::nullopt},
        {"raise http://a/", std::nullopt},
        {"page", std::nullopt},
        {"page ", std::nullopt},
        {"page about:blank", std::nullopt},
        {"login javascript:alert(1)", std::nullopt},
        {"login ", std::nullopt},
        {"logins", std::nullopt},
        {"Login", std::nullopt},
        {"quit", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("\"" + row.line + "\"");
        EXPECT_EQ(SingleInstance::parse(row.line), row.request);
        // What is sent reads back as itself.
        if (row.request) {
            // lineOf must write an accepted request back as exactly the line it came from.
            EXPECT_EQ(SingleInstance::lineOf(*row.request), row.line);
        }
    }
}

// A later player's request reaches the first one's loop whole, and the later one learns that it
// was told.
TEST(SingleInstanceTest, ALaterPlayerIsToldAndTheFirstGetsTheRequest) {
    // The display name carries the process id, so test processes running at the same time use
    // separate sockets.
    const std::string display = ":lanqi-test-" + std::to_string(getpid());
    platform::EventLoop loop;
    SingleInstance first(display, {});
    // With nobody serving this display yet, this instance must come out First.
    ASSERT_EQ(first.outcome(), SingleInstance::Outcome::First);
    std::vector<Request> received;
    first.serve(loop, [&](const Request& request) { received.push_back(request); });

    const Request asked[] = {{"", true}, {"http://127.0.0.1:9/index.html", true},
                             {"http://127.0.0.1:9/other.html", false}, {}};
    for (const Request& request : asked) {
        SCOPED_TRACE(SingleInstance::lineOf(request));
        std::optional<SingleInstance::Outcome> outcome;
        // The later instance is built on another thread, because its constructor talks to the
        // first, which can only answer while this thread runs the loop.
        std::thread later([&] { outcome = SingleInstance(display, request).outcome(); });
        EXPECT_TRUE(loop.runFor(20s, [&] { return !received.empty(); }));
        // Joined once the loop has delivered the request, so `outcome` is set before it is read.
        later.join();
        EXPECT_EQ(outcome, SingleInstance::Outcome::Told);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received.front(), request);
        received.clear();
    }
    // Serving ends before `first` and the loop go out of scope.
    first.stopServing();
}
