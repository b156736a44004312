#include "app/program/ProfileLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace app {

namespace {

constexpr const char* kLockFile = "/lanqifm.lock";
constexpr const char* kBrowserLock = "/SingletonLock";

bool processExists(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// The process id written in the lock file; 0 when there is none.
pid_t recordedHolder(int fd) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Whether the process runs a browser: a lock of the browser names only a process id, which a
// later process may have been given (after a restart of the machine, say).
bool runsABrowser(pid_t pid) {
    char executable[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), executable, sizeof executable - 1);
    // Gone, or a zombie, which holds nothing; any other failure (another user's process) is a
    // process that cannot be told apart from a browser.
    if (n < 0) return errno != ENOENT;
    executable[n] = '\0';
    const char* name = std::strrchr(executable, '/');
    return std::strstr(name ? name : executable, "chrom") != nullptr;
}

// Removes the browser's own lock when its browser is gone; "" when the profile is free of it.
std::string takeOverBrowserLock(const std::string& profile) {
    const std::string path = profile + kBrowserLock;
    char target[512];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    // No link: no browser with a window holds the profile. (A lock of another kind is no lock of
    // the browser's.)
    if (n < 0) return {};
    target[n] = '\0';
    const std::string text(target);
    const std::size_t dash = text.rfind('-');
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    const long pid = dash == std::string::npos ? 0 : std::strtol(text.c_str() + dash + 1, nullptr, 10);
    const bool here = dash != std::string::npos && text.substr(0, dash) == host;
    if (here && pid > 0 && pid <= INT_MAX && !runsABrowser(static_cast<pid_t>(pid))) {
        if (unlink(path.c_str()) == 0 || errno == ENOENT) return {};
        return "cannot remove the stale lock " + path + ": " + std::strerror(errno);
    }
    return path + " says a browser uses the profile (" + text + ")";
}

}  // namespace

ProfileLock::~ProfileLock() {
    if (fd_ >= 0) close(fd_);
}

ProfileLock::ProfileLock(ProfileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), problem_(std::move(other.problem_)) {}

ProfileLock& ProfileLock::operator=(ProfileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        problem_ = std::move(other.problem_);
    }
    return *this;
}

ProfileLock ProfileLock::take(const std::string& profile, std::chrono::milliseconds wait) {
    ProfileLock lock;
    const std::string path = profile + kLockFile;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        lock.problem_ = "cannot write in " + profile + ": " + std::strerror(errno);
        return lock;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const pid_t holder = recordedHolder(fd);
        if (processExists(holder)) {
            lock.problem_ = profile + " is in use by another player (process " +
                            std::to_string(holder) + ")";
        } else if (std::chrono::steady_clock::now() >= deadline) {
            lock.problem_ = profile + " is still in use by the browser of a player that ended";
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        close(fd);
        return lock;
    }
    if (std::string problem = takeOverBrowserLock(profile); !problem.empty()) {
        lock.problem_ = std::move(problem);
        close(fd);
        return lock;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        lock.problem_ = "cannot write in " + profile + ": " + std::strerror(errno);
        close(fd);
        return lock;
    }
    lock.fd_ = fd;
    return lock;
}

pid_t ProfileLock::holder(const std::string& profile) {
    const std::string path = profile + kLockFile;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    pid_t pid = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        pid = recordedHolder(fd);
        // Held, by whoever: some process holds it.
        if (pid == 0) pid = -1;
    }
    close(fd);
    return pid;
}

}  // namespace app
