// The player keeps to its own folders: a run with the home folder, the XDG folders and the
// temporary folder all fresh leaves nothing in the home folder but the player's own folders and
// the per-user files that desktop libraries keep for every program, and nothing in the
// temporary folder. On each browser: the full one keeps a crash database in its own settings
// folder unless told otherwise.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include "PlayerTest.h"

namespace e2etest {
namespace {

namespace fs = std::filesystem;

// Below the home folder.
const char* const kAllowed[] = {
    // The player's own.
    ".local/share/lanqifm", ".cache/lanqifm", ".config/lanqifm", ".local/state/lanqifm",
    // Every program's that uses these libraries: the sound server's cookie, the settings
    // database's cache, the font cache.
    ".config/pulse", ".cache/dconf", ".config/dconf", ".cache/fontconfig"};

// What lies below `home` that is neither in an allowed folder nor a folder on the way to one.
std::vector<std::string> strayFiles(const fs::path& home) {
    std::vector<std::string> stray;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        const std::string path = fs::relative(entry.path(), home).string();
        bool fine = false;
        for (const std::string allowed : kAllowed) {
            fine = fine || path == allowed || path.starts_with(allowed + "/") ||
                   (entry.is_directory() && allowed.starts_with(path + "/"));
        }
        if (!fine) stray.push_back(path);
    }
    return stray;
}

std::string listed(const std::vector<std::string>& paths) {
    std::string text;
    for (const auto& p : paths) text += p + "\n";
    return text;
}

using UserFilesOnEachBrowser = OnEachBrowser;

TEST_P(UserFilesOnEachBrowser, ARunLeavesNothingOutsideThePlayersOwnFolders) {
    std::string pattern = (fs::temp_directory_path() / "lanqi-user-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path folder = pattern;
    const fs::path home = folder / "home", tmp = folder / "tmp";
    fs::create_directories(home);
    fs::create_directories(tmp);
    environment_ = {"HOME=" + home.string(),
                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                    "XDG_CACHE_HOME=" + (home / ".cache").string(),
                    "XDG_DATA_HOME=" + (home / ".local/share").string(),
                    "XDG_STATE_HOME=" + (home / ".local/state").string(),
                    "TMPDIR=" + tmp.string()};
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    rest();
    click(layout::centre(layout::kNext));
    ASSERT_TRUE(waitUntil(10s, [&] { return coverShown() == 2; })) << "cover " << coverShown();

    player_->signal(SIGTERM);
    const auto status = player_->waitForExit(30s);
    ASSERT_TRUE(status) << "the player did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_TRUE(strayFiles(home).empty()) << listed(strayFiles(home));
    EXPECT_TRUE(fs::is_empty(tmp)) << listed(strayFiles(tmp));
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Browsers, UserFilesOnEachBrowser, eachBrowser());

}  // namespace
}  // namespace e2etest
