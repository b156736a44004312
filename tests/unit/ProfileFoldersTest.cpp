// The lasting profile's folders: where they are, made private, and what makes them unusable;
// its lock; and forgetting it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "app/program/ForgetProfile.h"
#include "app/program/ProfileFolders.h"
#include "app/program/ProfileLock.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class ProfileFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the trailing X characters in place, so the template must be a writable
        // array. On a null result the test stops before root_ is used.
        char name[] = "/tmp/lanqifm-profile-XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        root_ = name;
        // Both bases lie under root_/home, which does not exist yet, so prepare() has to create
        // every level below root_.
        folders_ = {root_ + "/home/.local/share", root_ + "/home/.cache"};
    }
    // remove_all deletes links without following them, and every link a test makes points inside
    // root_.
    void TearDown() override { fs::remove_all(root_); }

    // lstat does not follow links, so a link reports its own mode. The 07777 mask keeps only
    // permission and special bits, so 010000 can only mean the path could not be read, for example
    // because it is missing.
    static unsigned mode(const std::string& path) {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 010000;
    }
    // A missing file leaves the stream failed, and the result is then empty.
    static std::string contents(const std::string& path) {
        std::ifstream file(path);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Forgets the test's folders; what was told on the stream `told` names (out or err).
    std::pair<int, std::string> forget(bool playerAnswers, bool toldOnOut) {
        char* text = nullptr;
        std::size_t size = 0;
        // Whatever forgetProfile writes on the chosen stream collects in a memory buffer, while
        // the other stream goes to the real stdout or stderr.
        std::FILE* told = open_memstream(&text, &size);
        const int status = app::forgetProfile(folders_, playerAnswers, toldOnOut ? told : stdout,
                                              toldOnOut ? stderr : told);
        // The buffer and size are read only after fclose, which flushes them. text is then
        // released with free.
        std::fclose(told);
        std::string result(text, size);
        std::free(text);
        return {status, result};
    }

    // Per-test temporary folder that holds everything the test creates.
    std::string root_;
    app::ProfileFolders folders_;
};

// Sets the variables for its lifetime and puts the old values back.
class Environment {
public:
    // A null value unsets the variable. Each old value is copied into a string first, because a
    // later setenv may invalidate the pointer getenv returned.
    explicit Environment(std::vector<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
    }
    // The destructor restores every saved value, or unsets the variables that were absent.
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Each case sets all three variables, and Environment restores them at the end of the iteration.
// An empty dataHome or cacheHome means no place, so profile() and cache() are called only when it
// is set.
TEST(ProfileFoldersPlaces, FollowTheBaseDirectoryVariablesElseTheHomeFolder) {
    struct Case {
        const char* data;
        const char* cache;
        const char* home;
        const char* profile;  // empty: none
        const char* diskCache;
    };
    // In the third row XDG_CACHE_HOME is empty rather than unset, and it falls back to HOME as
    // well. A relative HOME yields no place at all.
    const Case cases[] = {
        {"/x/data", "/x/cache", "/h", "/x/data/lanqifm/browser", "/x/cache/lanqifm/browser"},
        {nullptr, nullptr, "/h", "/h/.local/share/lanqifm/browser", "/h/.cache/lanqifm/browser"},
        // A relative base folder is invalid and ignored.
        {"data", "", "/h", "/h/.local/share/lanqifm/browser", "/h/.cache/lanqifm/browser"},
        {nullptr, nullptr, nullptr, "", ""},
        {nullptr, nullptr, "relative", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Environment environment(
            {{"XDG_DATA_HOME", c.data}, {"XDG_CACHE_HOME", c.cache}, {"HOME", c.home}});
        const app::ProfileFolders folders = app::ProfileFolders::fromEnvironment();
        EXPECT_EQ(folders.dataHome.empty() ? "" : folders.profile(), c.profile);
        EXPECT_EQ(folders.cacheHome.empty() ? "" : folders.cache(), c.diskCache);
    }
}

// prepare() returns an empty string on success. Each level from the profile and cache folders up
// to root_/home/.local must end at mode 0700.
TEST_F(ProfileFoldersTest, MakesBothFoldersPrivateWithTheirParents) {
    ASSERT_EQ(folders_.prepare(), "");
    for (const std::string& path :
         {folders_.profile(), folders_.cache(), folders_.dataHome + "/lanqifm",
          folders_.cacheHome + "/lanqifm", folders_.dataHome, root_ + "/home/.local"}) {
        EXPECT_EQ(mode(path), 0700u) << path;
    }
    // Again on the folders it made, and on one of them opened to others.
    ASSERT_EQ(chmod(folders_.profile().c_str(), 0755), 0);
    EXPECT_EQ(folders_.prepare(), "");
    EXPECT_EQ(mode(folders_.profile()), 0700u);
}

// Each case builds one kind of unusable folder in place of the program's data folder or its
// browser folder. prepare() must report the reason on a single line, change no mode and create no
// lock file in the link's target.
TEST_F(ProfileFoldersTest, AFolderThatIsNoFolderOfTheUsersOwnIsToldAndLeftAlone) {
    struct Case {
        const char* name;
        // False when the case cannot be made here.
        std::function<bool(const std::string& own, const std::string& elsewhere)> make;
        const char* told;
    };
    const Case cases[] = {
        {"link", [](const std::string& own, const std::string& elsewhere) {
             fs::create_directories(elsewhere + "/browser");
             fs::create_directory_symlink(elsewhere, own);
             return true;
         }, "is a symbolic link"},
        {"file", [](const std::string& own, const std::string&) {
             fs::create_directories(own);
             std::ofstream(own + "/browser") << "not a folder";
             return true;
         }, "is not a folder"},
        {"link to a folder inside", [](const std::string& own, const std::string& elsewhere) {
             fs::create_directories(own);
             fs::create_directories(elsewhere);
             fs::create_directory_symlink(elsewhere, own + "/browser");
             return true;
         }, "is a symbolic link"},
        {"another user's", [](const std::string& own, const std::string&) {
             fs::create_directories(own + "/browser");
             chmod((own + "/browser").c_str(), 0755);
             // Only root can give a folder to another user.
             const passwd* nobody = getpwnam("nobody");
             // Only root can chown, and only if a user named nobody exists. Otherwise the case
             // returns false and the loop skips it.
             return geteuid() == 0 && nobody && chown(own.c_str(), nobody->pw_uid, 0) == 0;
         }, "belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The home tree is rebuilt for each case, so what one case made cannot affect the next.
        fs::remove_all(root_ + "/home");
        const std::string own = folders_.dataHome + "/lanqifm";
        const std::string elsewhere = root_ + "/home/elsewhere";
        fs::create_directories(folders_.dataHome);
        if (!c.make(own, elsewhere)) continue;
        // Modes are taken through lstat, so the link cases record the link itself, and a missing
        // path records 010000.
        const auto before = std::make_pair(mode(own + "/browser"), mode(elsewhere));
        const std::string problem = folders_.prepare();
        EXPECT_NE(problem.find(c.told), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
        EXPECT_EQ(std::make_pair(mode(own + "/browser"), mode(elsewhere)), before) << "changed";
        EXPECT_FALSE(fs::exists(elsewhere + "/browser/lanqifm.lock"));
    }
}

// The lock file holds the holder's process id and a newline, and holder() reads it back, returning
// 0 when nobody holds the lock. A live player's lock fails at once, while a lock kept by a browser
// whose player ended is waited for.
TEST_F(ProfileFoldersTest, OnePlayerHoldsTheLockAndItsBrowserKeepsItAfterIt) {
    ASSERT_EQ(folders_.prepare(), "");
    const std::string profile = folders_.profile();
    EXPECT_EQ(app::ProfileLock::holder(profile), 0);
    {
        app::ProfileLock first = app::ProfileLock::take(profile, 0ms);
        ASSERT_TRUE(first.held()) << first.problem();
        EXPECT_EQ(contents(profile + "/lanqifm.lock"), std::to_string(getpid()) + "\n");
        EXPECT_EQ(app::ProfileLock::holder(profile), getpid());
        // A running player's lock is not waited for.
        const auto before = std::chrono::steady_clock::now();
        const app::ProfileLock second = app::ProfileLock::take(profile, 10s);
        EXPECT_FALSE(second.held());
        // The 10 s wait is not used: the refusal must arrive in under 5 s.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
        EXPECT_NE(second.problem().find("another player (process " + std::to_string(getpid())),
                  std::string::npos)
            << second.problem();
    }
    // Leaving the block destroys first, and that releases the lock.
    EXPECT_EQ(app::ProfileLock::holder(profile), 0);

    // A player that is gone, whose browser still holds the lock: waited for while it ends.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // flock locks belong to an open file description. This separate descriptor therefore conflicts
    // with take(), even within the same process.
    const int browser = open((profile + "/lanqifm.lock").c_str(), O_RDWR);
    ASSERT_GE(browser, 0);
    ASSERT_EQ(flock(browser, LOCK_EX), 0);
    const std::string recorded = std::to_string(gone) + "\n";
    ASSERT_EQ(pwrite(browser, recorded.data(), recorded.size(), 0),
              static_cast<ssize_t>(recorded.size()));
    EXPECT_EQ(app::ProfileLock::holder(profile), gone);
    // 200 ms runs out while the descriptor still holds the lock.
    const app::ProfileLock early = app::ProfileLock::take(profile, 200ms);
    EXPECT_FALSE(early.held());
    EXPECT_NE(early.problem().find("browser of a player that ended"), std::string::npos)
        << early.problem();
    // Closing the descriptor after 300 ms releases the flock while take() is still inside its 30 s
    // wait.
    std::thread ending([browser] {
        std::this_thread::sleep_for(300ms);
        close(browser);
    });
    const app::ProfileLock patient = app::ProfileLock::take(profile, 30s);
    ending.join();
    EXPECT_TRUE(patient.held()) << patient.problem();
}

// The SingletonLock link's target has the form "host-pid". It is taken over only when it names
// this host and a process that is not running a browser-named program. A link naming another host
// is always kept.
TEST_F(ProfileFoldersTest, TheBrowsersOwnLockIsTakenOverOnlyWhenItsBrowserIsGone) {
    ASSERT_EQ(folders_.prepare(), "");
    const std::string profile = folders_.profile();
    // The buffer is zero-filled and gethostname gets one byte less than its size, so the name ends
    // in a NUL even when it is cut short.
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // A live process that runs a "browser": a program whose name says so.
    const std::string program = root_ + "/chromium";
    // A copy of sleep under a browser-like name gives a live process whose executable shows that
    // name. 127 marks an exec that failed.
    fs::copy_file("/bin/sleep", program);
    const pid_t live = fork();
    if (live == 0) {
        execl(program.c_str(), program.c_str(), "60", nullptr);
        _exit(127);
    }
    // /proc/<pid>/exe names the copied program only after exec. Polling 400 times at 25 ms waits
    // up to 10 s before the cases run.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 400; ++i) {
            std::error_code ec;
            if (fs::read_symlink("/proc/" + std::to_string(live) + "/exe", ec) == program) {
                return true;
            }
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }()) << "the stand-in browser did not start";
    struct Case {
        std::string target;
        bool takenOver;
    };
    const Case cases[] = {
        {std::string(host) + "-" + std::to_string(gone), true},
        // Its process id now given to a process that runs no browser (this test).
        {std::string(host) + "-" + std::to_string(getpid()), true},
        {std::string(host) + "-" + std::to_string(live), false},
        {std::string("elsewhere.example-") + std::to_string(gone), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string link = profile + "/SingletonLock";
        // Any link left by the previous case is removed first.
        fs::remove(link);
        fs::create_symlink(c.target, link);
        const app::ProfileLock lock = app::ProfileLock::take(profile, 0ms);
        EXPECT_EQ(lock.held(), c.takenOver) << lock.problem();
        // Taking over removes the link, while a refusal leaves it in place and names its target in
        // the problem.
        EXPECT_EQ(fs::is_symlink(link), !c.takenOver);
        if (!c.takenOver) {
            EXPECT_NE(lock.problem().find(c.target), std::string::npos) << lock.problem();
        }
    }
    // The sleeping child is killed and reaped, so no process outlives the test.
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
}

// Forgetting deletes the profile and the cache without following the link inside the profile. A
// file beside the profile keeps its parent folder, while the program's cache folder, left empty,
// is removed.
TEST_F(ProfileFoldersTest, ForgettingRemovesExactlyTheProfileAndTheCache) {
    ASSERT_EQ(folders_.prepare(), "");
    // What lies beside them, and what a link inside points to, stays.
    const std::string beside = folders_.dataHome + "/lanqifm/notes";
    const std::string outside = root_ + "/outside";
    std::ofstream(beside) << "kept";
    fs::create_directories(outside);
    std::ofstream(outside + "/file") << "kept";
    fs::create_directories(folders_.profile() + "/Default/Local Storage");
    std::ofstream(folders_.profile() + "/Default/Cookies") << "cookies";
    fs::create_directory_symlink(outside, folders_.profile() + "/Default/link");
    std::ofstream(folders_.cache() + "/data_0") << "cached";

    // No player answers, and the report is captured from stdout.
    const auto [status, told] = forget(false, true);
    EXPECT_EQ(status, 0);
    EXPECT_NE(told.find("removed the browser profile " + folders_.profile()), std::string::npos)
        << told;
    EXPECT_NE(told.find("removed the disk cache " + folders_.cache()), std::string::npos) << told;
    EXPECT_FALSE(fs::exists(folders_.profile()));
    EXPECT_FALSE(fs::exists(folders_.cacheHome + "/lanqifm")) << "an empty folder stays";
    EXPECT_TRUE(fs::exists(beside));
    EXPECT_TRUE(fs::exists(outside + "/file"));
    EXPECT_TRUE(fs::exists(folders_.cacheHome));
}

// A player that answers, a held lock or a linked profile each give status 1 and a message on
// stderr, and leave the profile and the link's target in place. A missing profile gives status 0
// with a note on stdout.
TEST_F(ProfileFoldersTest, ForgettingIsRefusedWhileAPlayerRunsAndToldWhenThereIsNothing) {
    struct Case {
        const char* name;
        bool playerAnswers;
        bool lockHeld;
        bool profileIsALink;
        int status;
        const char* told;
    };
    const Case cases[] = {
        {"a player answers", true, false, false, 1, "a player is running"},
        {"the lock is held", false, true, false, 1, "a player is running"},
        {"a link instead of the profile", false, false, true, 1, "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ + "/home");
        ASSERT_EQ(folders_.prepare(), "");
        // The lock stays held until the iteration ends, so forgetProfile sees it held.
        std::optional<app::ProfileLock> lock;
        if (c.lockHeld) lock = app::ProfileLock::take(folders_.profile(), 0ms);
        if (c.profileIsALink) {
            // The real profile moves to root_/home/real and a link takes its place. exists()
            // follows that link, so both checks below also need the target to remain.
            fs::rename(folders_.profile(), root_ + "/home/real");
            fs::create_directory_symlink(root_ + "/home/real", folders_.profile());
        }
        const auto [status, told] = forget(c.playerAnswers, false);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_TRUE(fs::exists(folders_.profile()));
        EXPECT_TRUE(fs::exists(root_ + "/home/real") || !c.profileIsALink);
    }
    // Nothing there: said so, and no failure.
    fs::remove_all(root_ + "/home");
    const auto [status, told] = forget(false, true);
    EXPECT_EQ(status, 0);
    EXPECT_NE(told.find("no browser profile at " + folders_.profile()), std::string::npos) << told;
}

}  // namespace
