/*
 * Checks, for SIGTERM and SIGINT, that a live ShutdownSignals has the event loop (not the signal
 * handler) call its callback, once per signal unless signals arrive together, and that destroying
 * it restores the default disposition.
 */
#include "app/program/ShutdownSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using namespace std::chrono_literals;

TEST(ShutdownSignalsTest, TermAndIntAskTheLoopToCloseAndGiveTheDefaultBackAfterwards) {
    for (int signal : {SIGTERM, SIGINT}) {
        platform::EventLoop loop;
        int asked = 0;
        {
            app::ShutdownSignals signals(loop, [&] { ++asked; });
            ASSERT_EQ(std::raise(signal), 0);
            // The handler only wrote to the pipe; the request comes from the loop.
            EXPECT_EQ(asked, 0);
            EXPECT_TRUE(loop.runFor(5s, [&] { return asked > 0; })) << signal;
            ASSERT_EQ(std::raise(signal), 0);
            ASSERT_EQ(std::raise(signal), 0);
            loop.runFor(50ms);
            EXPECT_LE(asked, 3) << signal;
            EXPECT_GE(asked, 2) << "signals that arrive together may count once";
        }
        struct sigaction now {};
        // A null new action makes this a pure query of the current disposition.
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}
