#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "page/PageAutomation.h"
#include "page/cdp/PageHost.h"
#include "platform/EventLoop.h"

namespace pagetest {

// One browser for the whole page test program: starting one costs half a second, and every
// test loads its own fixture page into it anyway. Tests that kill browsers make their own.
class SharedBrowser : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static platform::EventLoop& loop();
    static page::cdp::PageHost& host();
};

// The address of a fixture page of tests/fixtures/pages.
std::string fixtureUrl(const std::string& name);

// Loads the page into the shared browser and waits until it is complete; a fresh
// PageAutomation attached to it is returned. The station takes up to six seconds to complete on a
// loaded two-core machine, hence the generous wait.
std::unique_ptr<page::PageAutomation> openPage(const std::string& url);

// The ids of the renderer processes of the browser with the given process id.
std::vector<int> rendererPids(int browserPid);

// Runs the loop until `done` or the time is up; returns whether `done` became true.
bool waitFor(platform::EventLoop& loop, std::chrono::milliseconds limit,
             const std::function<bool()>& done);

}  // namespace pagetest
