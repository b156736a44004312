// Ending the browser ends its whole tree, however the browser behaves: one that ignores the
// request to close and to terminate, and whose helpers outlived their parents, leaves no process
// behind, not even a zombie. A stand-in program plays that browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "page/cdp/BrowserProcess.h"
#include "tests/support/Processes.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::vector<testprocesses::ProcessStat> processesOfGroup(int group) {
    std::vector<testprocesses::ProcessStat> found;
    for (const auto& p : testprocesses::allProcesses()) {
        if (p.group == group) found.push_back(p);
    }
    return found;
}

}  // namespace

TEST(BrowserEnd, ABrowserThatIgnoresEveryRequestIsEndedWithItsWholeTree) {
    std::string pattern = (fs::temp_directory_path() / "lanqi-stubborn-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path folder = pattern;
    const fs::path program = folder / "browser";
    // Reads nothing from its pipe, ignores SIGTERM (as its helpers do, inheriting that), keeps a
    // helper, and leaves a helper's helper without its parent.
    std::ofstream(program) << "#!/bin/sh\n"
                              "trap '' TERM\n"
                              "(sleep 300 &)\n"
                              "sleep 300 &\n"
                              "echo started > \"$0.started\"\n"
                              "wait\n";
    fs::permissions(program, fs::perms::owner_all);

    page::cdp::BrowserProcess process;
    page::cdp::BrowserProcess::Options options;
    options.executable = program.string();
    ASSERT_TRUE(process.start(options)) << process.error();
    const pid_t group = process.pid();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The stand-in, its helper and the orphan, which came to this process.
    const auto orphanCameHere = [&] {
        for (const auto& p : processesOfGroup(group)) {
            if (p.pid != group && p.parent == getpid()) return true;
        }
        return false;
    };
    while (!(fs::exists(program.string() + ".started") && orphanCameHere()) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(orphanCameHere()) << "the orphan did not come to this process";
    EXPECT_GE(processesOfGroup(group).size(), 3u);

    process.stop();
    EXPECT_FALSE(process.running());
    EXPECT_TRUE(processesOfGroup(group).empty()) << processesOfGroup(group).size() << " left";
    fs::remove_all(folder);
}
