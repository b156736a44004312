/*
 * Carries out --forget: once no player holds the profile, it removes the profile folder and then
 * the cache folder, emptying each from an open descriptor without ever following a link, and then
 * removes the emptied folder above each. A missing folder is told on out and is no failure; a
 * refused or half-removed one is told on err and makes the exit status 1.
 */
#include "app/program/ForgetProfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/program/ProfileLock.h"

namespace app {

namespace {

// Empties the folder open at `fd` and closes it, descending only into real folders; false (with
// errno) at the first entry that cannot be removed.
bool emptyFolder(int fd) {
    // When fdopendir fails it has not taken the descriptor, so the descriptor is closed here.
    DIR* folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return false;
    }
    // Read first, removed afterwards: removing while reading may skip entries.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    bool removed = true;
    for (const std::string& name : names) {
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a link describe itself, so a link to a folder is unlinked
        // below instead of descended into.
        if (fstatat(dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that has gone since it was read is skipped.
            if (errno == ENOENT) continue;
            removed = false;
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            const int inner = openat(dirfd(folder), name.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0 || !emptyFolder(inner) ||
                unlinkat(dirfd(folder), name.c_str(), AT_REMOVEDIR) != 0) {
                removed = false;
                break;
            }
        } else if (unlinkat(dirfd(folder), name.c_str(), 0) != 0 && errno != ENOENT) {
            removed = false;
            break;
        }
    }
    // closedir may change errno, so the first failure's errno is kept for the caller's message.
    const int error = errno;
    closedir(folder);
    errno = error;
    return removed;
}

enum class Removal { Removed, Missing, Refused };

Removal removeFolder(const std::string& path, const char* what, std::FILE* out, std::FILE* err) {
    struct stat info {};
    // Only a missing path means there is nothing to remove; any other lstat failure goes on to the
    // open.
    if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
        std::fprintf(out, "lanqifm: no %s at %s\n", what, path.c_str());
        return Removal::Missing;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    // The folder is judged by what was opened, not by the path: it must belong to the effective
    // user.
    if (fd < 0 || fstat(fd, &opened) != 0 || opened.st_uid != geteuid()) {
        // The reason comes from the lstat first, then from the ownership check, then from the
        // open's errno.
        const char* why = S_ISLNK(info.st_mode)    ? "it is a symbolic link"
                          : !S_ISDIR(info.st_mode) ? "it is not a folder"
                          : fd >= 0                ? "it belongs to another user"
                                                   : std::strerror(errno);
        std::fprintf(err, "lanqifm: %s left alone: %s\n", path.c_str(), why);
        if (fd >= 0) close(fd);
        return Removal::Refused;
    }
    if (!emptyFolder(fd) || rmdir(path.c_str()) != 0) {
        std::fprintf(err, "lanqifm: cannot remove all of %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return Removal::Refused;
    }
    std::fprintf(out, "lanqifm: removed the %s %s\n", what, path.c_str());
    return Removal::Removed;
}

// The player's own folder above the browser's goes too once nothing else is left in it.
void removeIfEmpty(const std::string& path) {
    // rmdir succeeds only on an empty parent; its result is ignored.
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

}  // namespace

int forgetProfile(const ProfileFolders& folders, bool playerRuns, std::FILE* out,
                  std::FILE* err) {
    if (folders.dataHome.empty() || folders.cacheHome.empty()) {
        std::fprintf(err, "lanqifm: neither HOME nor the XDG base folders name a folder\n");
        return 1;
    }
    const pid_t holder = ProfileLock::holder(folders.profile());
    // A process holding the lock stops the removal as a running player does; only a positive
    // holder is named by its process number.
    if (playerRuns || holder != 0) {
        const std::string which =
            holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string();
        std::fprintf(err, "lanqifm: a player is running%s; stop it first, then --forget\n",
                     which.c_str());
        return 1;
    }
    // Both folders are tried whatever the first gives; the exit status is 1 if either was refused,
    // and 0 when each was removed or missing.
    const Removal profile = removeFolder(folders.profile(), "browser profile", out, err);
    const Removal cache = removeFolder(folders.cache(), "disk cache", out, err);
    removeIfEmpty(folders.profile());
    removeIfEmpty(folders.cache());
    return profile == Removal::Refused || cache == Removal::Refused ? 1 : 0;
}

}  // namespace app
