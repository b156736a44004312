#include "page/cdp/BrowserProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace page::cdp {

namespace {

// Profiles are named after the player's process id, so that one left behind by a player that
// was killed can be told from one in use.
constexpr const char* kProfilePrefix = "/tmp/lanqi-browser-";

void removeAbandonedProfiles() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
        std::string path = entry.path().string();
        if (path.rfind(kProfilePrefix, 0) != 0) continue;
        const char* rest = path.c_str() + std::strlen(kProfilePrefix);
        char* end = nullptr;
        long pid = std::strtol(rest, &end, 10);
        if (end == rest || *end != '-' || pid <= 0) continue;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0 || info.st_uid != geteuid()) continue;
        // Still alive (or the id now belongs to someone else): left alone.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

// The player's environment with TMPDIR pointing into the profile: the browser's own temporary
// files (its singleton socket and cookie among them, which it leaves behind even after a normal
// stop) then go with the profile, also after a crash. A PULSE_PROP_OVERRIDE of the user's own
// gives way to the player's.
std::vector<std::string> childEnvironment(const std::string& temporaryFolder) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "TMPDIR=", 7) != 0 &&
            std::strncmp(*entry, "PULSE_PROP_OVERRIDE=", 20) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back("TMPDIR=" + temporaryFolder);
    // The sound server lists the page's audio under the player's name: the sound library puts
    // these over what the browser says of itself as a client. (The browser names an icon of its
    // own on the stream itself, which nothing from outside reaches.)
    environment.push_back(
        "PULSE_PROP_OVERRIDE=application.name='岚栖FM' application.icon_name=lanqifm");
    return environment;
}

// The form execve takes a list of strings in: pointers to them, ended by a null pointer.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The descriptors on which the browser reads commands and writes answers
// (--remote-debugging-pipe).
constexpr int kBrowserReadFd = 3;
constexpr int kBrowserWriteFd = 4;
// Descriptors above this are free of the child's 0-4, so mapping them to 3 and 4 never
// overwrites one of them before it is moved.
constexpr int kHighFd = 100;
// The child's exit status when the browser could not be run (as a shell reports it).
constexpr int kCannotRun = 127;
// How long an ending browser gets to leave by itself, and then after a kill.
constexpr std::chrono::milliseconds kPoliteStopWait{1500};
constexpr std::chrono::milliseconds kForcedStopWait{3000};

int moveHigh(int fd) {
    int high = fcntl(fd, F_DUPFD_CLOEXEC, kHighFd);
    close(fd);
    return high;
}

void closeBoth(int fds[2]) {
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    fds[0] = fds[1] = -1;
}

// Waits for the child to end without reaping it: while it is a zombie its process id, and so its
// group id, cannot be given to anyone else, and a kill of the group hits only our own tree.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        siginfo_t info{};
        int r = waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT);
        if ((r == 0 && info.si_pid == pid) || (r < 0 && errno == ECHILD)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

BrowserProcess::~BrowserProcess() {
    stop();
}

std::vector<std::string> BrowserProcess::arguments(const Options& options,
                                                   const std::string& profile) {
    std::vector<std::string> args = {
        options.executable,
        "--headless=new",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile,
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-quic",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-domain-reliability",
        "--disable-breakpad",
        "--metrics-recording-only",
        "--password-store=basic",
        // The omnibox popups are browser-window pages (chrome://omnibox-popup.top-chrome/) that
        // a headless browser otherwise keeps in a renderer of their own.
        "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication,"
        "CertificateTransparencyComponentUpdater,InterestFeedContentSuggestions,"
        "NetworkTimeServiceQuerying,HardwareMediaKeyHandling,MediaSessionService,"
        "WebUIOmniboxPopup,WebUIOmniboxAimPopup",
        "--gaia-url=http://127.0.0.1:9",
        "--component-updater=url-source=http://127.0.0.1:9/u",
        // A scripted click gives no user activation, and the page must be able to play.
        "--autoplay-policy=no-user-gesture-required",
    };
    if (options.localOnly) {
        args.push_back(
            "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1");
    }
    // The sandbox needs user namespaces that root does not get; everyone else keeps it.
    if (geteuid() == 0) args.push_back("--no-sandbox");
    for (const auto& extra : options.extraArguments) args.push_back(extra);
    args.push_back("about:blank");
    return args;
}

bool BrowserProcess::start(const Options& options) {
    stop();
    error_.clear();
    if (access(options.executable.c_str(), X_OK) != 0) {
        error_ = "browser not found: " + options.executable + " (" + std::strerror(errno) +
                 "); install the chromium package";
        return false;
    }

    std::string profileTemplate =
        std::string(kProfilePrefix) + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(profileTemplate.data())) {
        error_ = std::string("cannot create a browser profile folder: ") + std::strerror(errno);
        return false;
    }
    profile_ = profileTemplate;
    const std::string temporaryFolder = profile_ + "/tmp";
    if (mkdir(temporaryFolder.c_str(), 0700) != 0) {
        error_ = std::string("cannot create a browser temporary folder: ") + std::strerror(errno);
        stop();
        return false;
    }

    // toChild: what the browser reads on kBrowserReadFd; fromChild: what it writes on
    // kBrowserWriteFd.
    // errorPipe reports a failed exec, closing on a successful one.
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1}, errorPipe[2] = {-1, -1};
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0 ||
        pipe2(errorPipe, O_CLOEXEC) != 0) {
        error_ = std::string("cannot create the browser pipes: ") + std::strerror(errno);
        closeBoth(toChild);
        closeBoth(fromChild);
        closeBoth(errorPipe);
        stop();
        return false;
    }
    int childRead = moveHigh(toChild[0]);
    int childWrite = moveHigh(fromChild[1]);

    std::vector<std::string> args = arguments(options, profile_);
    std::vector<char*> argv = pointersTo(args);
    std::vector<std::string> environment = childEnvironment(temporaryFolder);
    std::vector<char*> envp = pointersTo(environment);

    pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("cannot start the browser: ") + std::strerror(errno);
        close(childRead);
        close(childWrite);
        close(toChild[1]);
        close(fromChild[0]);
        closeBoth(errorPipe);
        stop();
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        // dup2 clears close-on-exec on the new descriptors; the high originals still close.
        if (dup2(childRead, kBrowserReadFd) < 0 || dup2(childWrite, kBrowserWriteFd) < 0) {
            _exit(kCannotRun);
        }
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execve(argv[0], argv.data(), envp.data());
        int code = errno;
        [[maybe_unused]] ssize_t w = write(errorPipe[1], &code, sizeof code);
        _exit(kCannotRun);
    }

    // Also set from this side, so that the group exists before any kill we might send.
    setpgid(pid, pid);
    close(childRead);
    close(childWrite);
    close(errorPipe[1]);
    int execError = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);

    pid_ = pid;
    writeFd_ = toChild[1];
    readFd_ = fromChild[0];
    if (got == sizeof execError) {
        error_ = "cannot run the browser " + options.executable + ": " + std::strerror(execError);
        stop();
        return false;
    }
    // While the browser starts up; ours carries a live process id and is left alone.
    removeAbandonedProfiles();
    return true;
}

int BrowserProcess::takeWriteFd() {
    int fd = writeFd_;
    writeFd_ = -1;
    return fd;
}

int BrowserProcess::takeReadFd() {
    int fd = readFd_;
    readFd_ = -1;
    return fd;
}

void BrowserProcess::stop() {
    endProcesses();
    if (!profile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
        profile_.clear();
    }
}

void BrowserProcess::endProcesses() {
    if (writeFd_ >= 0) close(writeFd_);
    if (readFd_ >= 0) close(readFd_);
    writeFd_ = readFd_ = -1;
    if (pid_ > 0) {
        // Only our own child's group: other programs on this machine run browsers too.
        kill(-pid_, SIGTERM);
        if (!waitForExit(pid_, kPoliteStopWait)) {
            kill(-pid_, SIGKILL);
            waitForExit(pid_, kForcedStopWait);
        }
        // Helpers of the tree that outlived the main process still hold the profile.
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace page::cdp
