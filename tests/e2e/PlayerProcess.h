#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace e2etest {

// The real player program, run as a user runs it, on a given X display. Its output goes to a
// file the test can show when it fails. Whatever the test does, nothing of it outlives the
// test: a player still running at the end is killed, and so is the browser tree it started.
class PlayerProcess {
public:
    // The program as the build leaves it.
    static std::string programPath();

    // `environment` ("NAME=value") replaces what the player would inherit of those names, the
    // display among them.
    PlayerProcess(const std::vector<std::string>& arguments, const std::string& display,
                  const std::vector<std::string>& environment = {});
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void signal(int number);
    // The wait status once the program has ended within the time, else nothing.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    // What the program wrote to standard output and standard error so far.
    std::string output() const;

    // The processes of the player's browsers, zombies included, and the renderers among them
    // that show pages, not the browser's own UI. A browser is recognised by the player's profile
    // folder in its command line (its temporary one, or, for a child of the player, the lasting
    // one in the XDG_DATA_HOME the player was given), its processes by its process group (not all
    // of them name the profile); a group seen once is watched from then on, also after its
    // browser ended.
    std::vector<pid_t> browserProcesses() const;
    std::vector<pid_t> pageRenderers() const;
    // The player's temporary browser folders that exist now.
    std::vector<std::string> profileFolders() const;

private:
    std::string profilePrefix() const;

    pid_t pid_ = -1;
    std::optional<int> status_;
    mutable std::set<int> browserGroups_;
    std::string outputPath_;
    // The lasting profile's folder; empty without an XDG_DATA_HOME in the environment.
    std::string lastingProfile_;
};

}  // namespace e2etest
