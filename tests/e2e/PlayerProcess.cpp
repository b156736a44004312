#include "PlayerProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/Processes.h"

extern char** environ;

namespace e2etest {

std::string PlayerProcess::programPath() { return LANQI_BINARY_DIR "/app/lanqifm"; }

PlayerProcess::PlayerProcess(const std::vector<std::string>& arguments,
                             const std::string& display,
                             const std::vector<std::string>& environment) {
    char outputTemplate[] = "/tmp/lanqi-e2e-output-XXXXXX";
    const int outputFd = mkstemp(outputTemplate);
    outputPath_ = outputTemplate;
    // Orphans of the player's tree come to the test, which reaps none of them but the player: as
    // on a system whose parent of orphans does not reap them, a process the player leaves behind
    // stays to be seen, zombie or not.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    const std::string program = programPath();
    for (const std::string& variable : environment) {
        if (variable.starts_with("XDG_DATA_HOME=")) {
            lastingProfile_ = variable.substr(14) + "/lanqifm/browser";
        }
    }
    std::vector<std::string> env = environment;
    const bool ownDisplay = std::any_of(env.begin(), env.end(), [](const std::string& own) {
        return own.starts_with("DISPLAY=");
    });
    if (!ownDisplay) env.push_back("DISPLAY=" + display);
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& own) {
            return own.starts_with(name);
        });
        if (!replaced) env.emplace_back(entry);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Should the test program die, the player goes with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        dup2(outputFd, 1);
        dup2(outputFd, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(outputFd);
}

PlayerProcess::~PlayerProcess() {
    if (pid_ > 0 && running()) {
        kill(pid_, SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
    // A test that failed half-way may leave the browser tree of a killed player behind; as
    // orphans they are the test's to reap.
    for (pid_t browser : browserProcesses()) kill(browser, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!browserProcesses().empty() && std::chrono::steady_clock::now() < deadline) {
        for (int group : browserGroups_) {
            while (waitpid(-group, nullptr, WNOHANG) > 0) {
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const auto& folder : profileFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    unlink(outputPath_.c_str());
}

bool PlayerProcess::running() {
    if (status_ || pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
}

void PlayerProcess::signal(int number) {
    if (running()) kill(pid_, number);
}

std::optional<int> PlayerProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

std::string PlayerProcess::output() const {
    std::ifstream file(outputPath_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string PlayerProcess::profilePrefix() const {
    return "/tmp/lanqi-browser-" + std::to_string(pid_) + "-";
}

std::vector<pid_t> PlayerProcess::browserProcesses() const {
    const std::vector<testprocesses::ProcessStat> all = testprocesses::allProcesses();
    const std::string temporary = "--user-data-dir=" + profilePrefix();
    // Ended by the profile's own name, not a longer one beginning with it.
    const std::string lasting = "--user-data-dir=" + lastingProfile_ + std::string(1, '\0');
    for (const testprocesses::ProcessStat& p : all) {
        const std::string line = testprocesses::commandLineOf(p.pid);
        // Another player of the test may run a browser on the same lasting profile.
        if (line.find(temporary) != std::string::npos ||
            (!lastingProfile_.empty() && p.parent == pid_ &&
             line.find(lasting) != std::string::npos)) {
            browserGroups_.insert(p.group);
        }
    }
    std::vector<pid_t> found;
    for (const testprocesses::ProcessStat& p : all) {
        if (browserGroups_.count(p.group)) found.push_back(p.pid);
    }
    return found;
}

std::vector<pid_t> PlayerProcess::pageRenderers() const {
    std::vector<pid_t> renderers;
    for (pid_t pid : browserProcesses()) {
        const std::string line = testprocesses::commandLineOf(pid);
        // The browser's own UI (its omnibox popups) runs in renderers of its own.
        if (line.find("--type=renderer") != std::string::npos &&
            line.find("--top-chrome-webui") == std::string::npos) {
            renderers.push_back(pid);
        }
    }
    return renderers;
}

std::vector<std::string> PlayerProcess::profileFolders() const {
    std::vector<std::string> folders;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
        if (entry.path().string().rfind(profilePrefix(), 0) == 0) {
            folders.push_back(entry.path().string());
        }
    }
    return folders;
}

}  // namespace e2etest
