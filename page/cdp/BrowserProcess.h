#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace page::cdp {

// The browser as a child process, with the debugging protocol on a pipe: headless, or showing the
// page in a window of its own. The child gets its own process group, so that ending it ends its
// whole tree (renderers, GPU and utility processes), and a fresh folder of its own that is
// removed when the process is ended (its profile, unless it is given a lasting one, and its
// temporary files in any case), unless a browser started after it takes the folder over.
class BrowserProcess {
public:
    // The headless shell is a browser without any browser interface; the full browser runs its
    // headless mode, which keeps most of its interface running unseen, at half again the memory.
    enum class Kind { HeadlessShell, Full };

    struct Options {
        // The browser to run. Empty: the headless shell where it can be run, else the full
        // browser in its headless mode, which `notice` is told of.
        std::string executable;
        // Where those two are looked for.
        std::string headlessShell = "/usr/lib/chromium/chromium-headless-shell";
        std::string fullBrowser = "/usr/lib/chromium/chromium";
        // Told in one line for the user when the page host runs on another browser than the
        // one it would have chosen.
        std::function<void(const std::string&)> notice;
        // Keeps every name lookup on this machine: the bundled station and the tests need no
        // outside host, and nothing may leak to the network.
        bool localOnly = true;
        // The lasting profile folder; empty: a fresh one, removed with the browser.
        std::string profile;
        // The disk cache's folder and the most it may hold; empty: in the profile, as the
        // browser sizes it.
        std::string diskCache;
        std::int64_t diskCacheBytes = 0;
        // A descriptor the browser inherits and holds for as long as it runs (the lasting
        // profile's lock); -1: none.
        int inheritedFd = -1;
        // Shows the page in a window of the full browser without any browser interface (an app
        // window, blank until the page is loaded in it), where the user can work on the page
        // itself; else headless.
        bool window = false;
        std::vector<std::string> extraArguments;
    };

    BrowserProcess() = default;
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // Starts the browser. On failure returns false and error() says why in one line; nothing is
    // left running.
    bool start(const Options& options);
    // Starts a browser as start() does on the folder of `previous`, whose processes have ended:
    // with a temporary profile, the page's storage and cookies go on with it. The folder is this
    // one's from then on.
    bool startOnProfileOf(BrowserProcess& previous, const Options& options);
    // Ends the whole process tree (politely first, then by force) and removes its own folder.
    void stop();
    // Ends the process tree as stop() does and leaves its own folder for stop() or the
    // destructor to remove: removing a used profile takes a while that a new browser need not
    // wait for.
    void endProcesses();

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Which browser runs, valid while running().
    Kind kind() const { return kind_; }
    // The descriptors of the parent's side; the caller takes them over (they are set to -1 here).
    int takeWriteFd();
    int takeReadFd();
    const std::string& error() const { return error_; }
    // Why the browser ended, in one line for the user, once it has ended, waiting for that no
    // longer than `limit`; empty while it runs.
    std::string endedBecause(std::chrono::milliseconds limit) const;

    // The command line that runs `executable` with these options (for tests and for the record),
    // with `ownFolder` as its profile unless the options name a lasting one.
    static std::vector<std::string> arguments(const std::string& executable, const Options& options,
                                              const std::string& ownFolder);
    // The kind of browser a program file is, told by its name (after following links).
    static Kind kindOf(const std::string& executable);
    // The program that shows a window: the one the options name, unless that is the headless
    // shell, which has no windows; else the full browser.
    static std::string windowProgram(const Options& options);

private:
    bool startExecutable(const std::string& executable, const Options& options);

    pid_t pid_ = -1;
    Kind kind_ = Kind::Full;
    std::string executable_;
    int writeFd_ = -1;
    int readFd_ = -1;
    // The fresh folder of this browser's own.
    std::string ownFolder_;
    std::string error_;
};

}  // namespace page::cdp
