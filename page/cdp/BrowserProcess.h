#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace page::cdp {

// The headless browser as a child process, with the debugging protocol on a pipe. The child gets
// its own process group, so that ending it ends its whole tree (renderers, GPU and utility
// processes), and a fresh profile folder that is removed when the process is ended.
class BrowserProcess {
public:
    struct Options {
        std::string executable = "/usr/lib/chromium/chromium";
        // Keeps every name lookup on this machine: the bundled station and the tests need no
        // outside host, and nothing may leak to the network.
        bool localOnly = true;
        std::vector<std::string> extraArguments;
    };

    BrowserProcess() = default;
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // Starts the browser. On failure returns false and error() says why in one line; nothing is
    // left running.
    bool start(const Options& options);
    // Ends the whole process tree (politely first, then by force) and removes the profile.
    void stop();
    // Ends the process tree as stop() does and leaves the profile for stop() or the destructor to
    // remove: removing a used profile takes a while that a new browser need not wait for.
    void endProcesses();

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The descriptors of the parent's side; the caller takes them over (they are set to -1 here).
    int takeWriteFd();
    int takeReadFd();
    const std::string& error() const { return error_; }

    // The command line a start with these options uses (for tests and for the record).
    static std::vector<std::string> arguments(const Options& options, const std::string& profile);

private:
    pid_t pid_ = -1;
    int writeFd_ = -1;
    int readFd_ = -1;
    std::string profile_;
    std::string error_;
};

}  // namespace page::cdp
