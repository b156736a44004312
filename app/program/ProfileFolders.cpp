#include "app/program/ProfileFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

// The player's own part below the data and cache folders.
constexpr const char* kOwnFolder = "lanqifm";
constexpr const char* kBrowserFolder = "browser";

std::string baseFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    // The base directory rules: a relative path is invalid and is ignored.
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/" + underHome;
}

// Makes every missing folder of `path` (0700), following links on the way: the user's own
// layout of the home folder is theirs to choose.
std::string makeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot create " + part + ": " + std::strerror(errno);
        }
        if (slash == std::string::npos) return {};
    }
}

// Opens the folder `name` in `parent` as one of the player's own, making it when it is missing;
// -1 with `problem` set when it is not one. `shown` is its path, for the message.
int openOwnFolder(int parent, const char* name, const std::string& shown, std::string& problem) {
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
        problem = "cannot create " + shown + ": " + std::strerror(errno);
        return -1;
    }
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) {
        const int error = errno;
        if (fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            problem = shown + (S_ISLNK(info.st_mode) ? " is a symbolic link" : " is not a folder");
        } else {
            problem = "cannot open " + shown + ": " + std::strerror(error);
        }
        return -1;
    }
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) {
        problem = shown + " belongs to another user";
        close(fd);
        return -1;
    }
    if ((info.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
        problem = "cannot close " + shown + " to other users: " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

std::string prepareOne(const std::string& base) {
    if (base.empty()) return "neither HOME nor the XDG base folders name a folder";
    if (std::string problem = makeParents(base); !problem.empty()) return problem;
    const int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) return "cannot open " + base + ": " + std::strerror(errno);
    std::string problem;
    const std::string own = base + "/" + kOwnFolder;
    const int ownFd = openOwnFolder(baseFd, kOwnFolder, own, problem);
    close(baseFd);
    if (ownFd < 0) return problem;
    const int browserFd =
        openOwnFolder(ownFd, kBrowserFolder, own + "/" + kBrowserFolder, problem);
    close(ownFd);
    if (browserFd >= 0) close(browserFd);
    return problem;
}

}  // namespace

ProfileFolders ProfileFolders::fromEnvironment() {
    return {baseFolder("XDG_DATA_HOME", ".local/share"), baseFolder("XDG_CACHE_HOME", ".cache")};
}

std::string ProfileFolders::profile() const {
    return dataHome + "/" + kOwnFolder + "/" + kBrowserFolder;
}

std::string ProfileFolders::cache() const {
    return cacheHome + "/" + kOwnFolder + "/" + kBrowserFolder;
}

std::string ProfileFolders::prepare() const {
    if (std::string problem = prepareOne(dataHome); !problem.empty()) return problem;
    return prepareOne(cacheHome);
}

}  // namespace app
