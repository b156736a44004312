#include "page/cdp/BrowserProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

namespace page::cdp {

namespace {

// The browsers' own folders are named after the player's process id, so that one left behind by
// a player that was killed can be told from one in use.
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

// The player's environment with the browser's own places pointed into its own folder, so that
// they go with it, also after a crash: TMPDIR for its temporary files (the full browser's singleton
// socket and cookie among them, which it leaves behind even after a normal stop), and the
// browser's configuration folder, in which the full browser keeps its crash handler's database
// (it would otherwise write that into the user's own browser settings, whatever the profile).
// The sound server lists the page's audio under the player's name: the sound library puts
// PULSE_PROP_OVERRIDE over what the browser says of itself as a client, and the player's takes
// the place of one the user set. (The browser names an icon of its own on the stream itself,
// which nothing from outside reaches.)
std::vector<std::string> childEnvironment(const std::string& ownFolder) {
    const std::vector<std::string> own = {"TMPDIR=" + ownFolder + "/tmp",
                                          "CHROME_CONFIG_HOME=" + ownFolder + "/config",
                                          "PULSE_PROP_OVERRIDE=application.name='岚栖FM' "
                                          "application.icon_name=lanqifm"};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        const bool replaced = std::any_of(own.begin(), own.end(), [&](const std::string& o) {
            return variable.starts_with(o.substr(0, o.find('=') + 1));
        });
        if (!replaced) environment.emplace_back(variable);
    }
    environment.insert(environment.end(), own.begin(), own.end());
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
// How long an ending browser gets to leave by itself once asked to close (or once its pipe
// closed), then after a request to terminate, and then after a kill.
constexpr std::chrono::milliseconds kCloseWait{1000};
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

// Reaps the killed group's processes until none is left, zombies included: with this process
// their subreaper, every one that outlived its parent is a child of ours by now, or becomes one
// when that parent ends.
void reapGroup(pid_t group, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (waitpid(-group, nullptr, WNOHANG) > 0) {
        }
        if (kill(-group, 0) != 0 && errno == ESRCH) return;
        if (std::chrono::steady_clock::now() >= end) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

BrowserProcess::~BrowserProcess() {
    stop();
}

BrowserProcess::Kind BrowserProcess::kindOf(const std::string& executable) {
    std::error_code ec;
    std::filesystem::path file = std::filesystem::canonical(executable, ec);
    if (ec) file = executable;
    const std::string name = file.filename().string();
    // The shell's name in Debian's package and in the browser's own builds.
    const bool shell = name.find("headless-shell") != std::string::npos ||
                       name.find("headless_shell") != std::string::npos;
    return shell ? Kind::HeadlessShell : Kind::Full;
}

std::vector<std::string> BrowserProcess::arguments(const std::string& executable,
                                                   const Options& options,
                                                   const std::string& ownFolder) {
    std::vector<std::string> args = {
        executable,
        // A window shows the page alone, blank until the page is loaded: an empty page rather
        // than the page's address, which would load it before the player's scripts are in, and
        // about:blank, which the browser answers with a window of its own interface. Headless,
        // the full browser runs its own headless mode; the shell has only the one, and "new"
        // means nothing to it.
        options.window ? std::string("--app=data:text/html,")
        : kindOf(executable) == Kind::HeadlessShell ? std::string("--headless")
                                                    : std::string("--headless=new"),
        "--remote-debugging-pipe",
        "--user-data-dir=" + (options.profile.empty() ? ownFolder : options.profile),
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
    if (!options.diskCache.empty()) {
        args.push_back("--disk-cache-dir=" + options.diskCache);
        if (options.diskCacheBytes > 0) {
            args.push_back("--disk-cache-size=" + std::to_string(options.diskCacheBytes));
        }
    }
    if (options.localOnly) {
        args.push_back(
            "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1");
    }
    // The sandbox needs user namespaces that root does not get; everyone else keeps it.
    if (geteuid() == 0) args.push_back("--no-sandbox");
    // The shell draws a frame only when asked for one (HeadlessExperimental.beginFrame), with
    // every stage of it done before the answer; the full browser has no such mode.
    if (kindOf(executable) == Kind::HeadlessShell) {
        args.push_back("--enable-begin-frame-control");
        args.push_back("--run-all-compositor-stages-before-draw");
    }
    for (const auto& extra : options.extraArguments) args.push_back(extra);
    // Beside an app window an address would open a second window, with the browser's interface.
    if (!options.window) args.push_back("about:blank");
    return args;
}

std::string BrowserProcess::windowProgram(const Options& options) {
    if (!options.executable.empty() && kindOf(options.executable) != Kind::HeadlessShell) {
        return options.executable;
    }
    return options.fullBrowser;
}

bool BrowserProcess::start(const Options& options) {
    if (options.window) return startExecutable(windowProgram(options), options);
    if (!options.executable.empty()) return startExecutable(options.executable, options);
    std::string why;
    if (access(options.headlessShell.c_str(), X_OK) == 0) {
        if (startExecutable(options.headlessShell, options)) return true;
        why = error_;
    } else {
        why = options.headlessShell + " is not installed";
    }
    if (access(options.fullBrowser.c_str(), X_OK) != 0) {
        error_ = "no browser to run the page in: " + why + ", nor is " + options.fullBrowser +
                 "; install the chromium-headless-shell package";
        return false;
    }
    if (options.notice) {
        options.notice("the headless shell cannot be used (" + why + "); running " +
                       options.fullBrowser + " --headless=new instead");
    }
    return startExecutable(options.fullBrowser, options);
}

bool BrowserProcess::startOnProfileOf(BrowserProcess& previous, const Options& options) {
    stop();
    ownFolder_ = std::exchange(previous.ownFolder_, {});
    return start(options);
}

bool BrowserProcess::startExecutable(const std::string& executable, const Options& options) {
    // A failed start keeps its folder: it may be one taken over, with the page's storage in it.
    endProcesses();
    error_.clear();
    if (access(executable.c_str(), X_OK) != 0) {
        error_ = "browser not found: " + executable + " (" + std::strerror(errno) + ")";
        return false;
    }
    kind_ = kindOf(executable);
    executable_ = executable;

    if (ownFolder_.empty()) {
        std::string profileTemplate =
            std::string(kProfilePrefix) + std::to_string(getpid()) + "-XXXXXX";
        if (!mkdtemp(profileTemplate.data())) {
            error_ =
                std::string("cannot create a browser profile folder: ") + std::strerror(errno);
            return false;
        }
        ownFolder_ = profileTemplate;
    }
    const std::string temporaryFolder = ownFolder_ + "/tmp";
    if (mkdir(temporaryFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        error_ = std::string("cannot create a browser temporary folder: ") + std::strerror(errno);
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
        endProcesses();
        return false;
    }
    int childRead = moveHigh(toChild[0]);
    int childWrite = moveHigh(fromChild[1]);

    // The browser's helpers that outlive their parents (all of them when the browser itself is
    // killed) come to this process instead of to the parent of all orphans, which does not
    // reap them everywhere; their group is reaped when the browser is ended.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<std::string> args = arguments(executable, options, ownFolder_);
    std::vector<char*> argv = pointersTo(args);
    std::vector<std::string> environment = childEnvironment(ownFolder_);
    std::vector<char*> envp = pointersTo(environment);

    pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("cannot start the browser: ") + std::strerror(errno);
        close(childRead);
        close(childWrite);
        close(toChild[1]);
        close(fromChild[0]);
        closeBoth(errorPipe);
        endProcesses();
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        // Moved out of the way of 3 and 4 first, where the player may have it; the copy keeps no
        // close-on-exec, and shares the original's lock.
        if (options.inheritedFd >= 0 && fcntl(options.inheritedFd, F_DUPFD, kHighFd) < 0) {
            _exit(kCannotRun);
        }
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
        error_ = "cannot run the browser " + executable + ": " + std::strerror(execError);
        endProcesses();
        return false;
    }
    // While the browser starts up; ours carries a live process id and is left alone.
    removeAbandonedProfiles();
    return true;
}

std::string BrowserProcess::endedBecause(std::chrono::milliseconds limit) const {
    if (pid_ <= 0 || !waitForExit(pid_, limit)) return {};
    siginfo_t info{};
    if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_) {
        return executable_ + " ended";
    }
    const std::string how = info.si_code == CLD_EXITED
                                ? "with exit status " + std::to_string(info.si_status)
                                : std::string("by signal ") + strsignal(info.si_status);
    return executable_ + " ended " + how + " before it answered; is it a browser?";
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
    if (!ownFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ownFolder_, ignored);
        ownFolder_.clear();
    }
}

void BrowserProcess::endProcesses() {
    if (writeFd_ >= 0) close(writeFd_);
    if (readFd_ >= 0) close(readFd_);
    writeFd_ = readFd_ = -1;
    if (pid_ > 0) {
        // A browser asked to close, or whose pipe closed, saves what it keeps and ends its
        // helpers itself. Only one that does not is signalled, and only our own child's group:
        // other programs on this machine run browsers too.
        if (!waitForExit(pid_, kCloseWait)) {
            kill(-pid_, SIGTERM);
            if (!waitForExit(pid_, kPoliteStopWait)) {
                kill(-pid_, SIGKILL);
                waitForExit(pid_, kForcedStopWait);
            }
        }
        // Helpers of the tree that outlived the main process still hold the profile (the
        // lasting one too: the next browser must not open it beside them).
        kill(-pid_, SIGKILL);
        reapGroup(pid_, kForcedStopWait);
        pid_ = -1;
    }
}

}  // namespace page::cdp
