/*
 * Writes each cover picture to its own uniquely named file in a private folder under the user's
 * runtime directory and hands back its address. The folder is created or opened once, checked for
 * ownership and permissions, and then kept as a descriptor that all later file operations go
 * through; opening it is also when stale covers of dead processes are swept. Each write deletes
 * the previous file first, and the destructor deletes the last one.
 */
#include "app/desktop/CoverFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/station/PageAddress.h"

namespace app {

namespace {

constexpr const char* kFolderName = "lanqifm";
constexpr const char* kNamePrefix = "cover-";

// Retries writes interrupted by a signal and continues after partial writes; any other failure, or
// a write of zero bytes, reports false.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The process id in a name "cover-PID-N.png", or 0.
pid_t ownerOf(const std::string& name) {
    if (!name.starts_with(kNamePrefix)) return 0;
    char* end = nullptr;
    // The offset 6 skips the "cover-" prefix; the number must be positive and followed by '-', so
    // "cover-1234-7.png" gives 1234 and ".", ".." or foreign names give 0.
    const long pid = std::strtol(name.c_str() + 6, &end, 10);
    return pid > 0 && end && *end == '-' ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

CoverFile::CoverFile(std::string runtimeDirectory)
    : runtimeDirectory_(std::move(runtimeDirectory)) {}

CoverFile::~CoverFile() {
    removeCurrent();
    if (folderFd_ >= 0) close(folderFd_);
}

std::string CoverFile::userRuntimeDirectory() {
    const char* directory = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute path: a relative one would put the picture wherever the player started.
    return directory && directory[0] == '/' ? directory : "";
}

int CoverFile::openFolder() {
    // An already open folder is reused; with no runtime directory folderFd_ is still -1, so the
    // call fails without touching the file system.
    if (folderFd_ >= 0 || runtimeDirectory_.empty()) return folderFd_;
    folderPath_ = runtimeDirectory_ + "/" + kFolderName;
    // An existing folder is accepted here only to be checked below, where its owner and permission
    // bits decide.
    if (mkdir(folderPath_.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    // Not through a link, and only a folder that is ours alone: the pictures of what the user
    // listens to are nobody else's business.
    const int fd = open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        close(fd);
        return -1;
    }
    folderFd_ = fd;
    // Leftovers are swept only when the folder is first opened, not on every write.
    removeAbandoned();
    return folderFd_;
}

std::string CoverFile::write(std::span<const std::uint8_t> png) {
    // The previous file goes before anything else, so a failing write still leaves no old cover
    // behind.
    removeCurrent();
    if (png.empty()) return {};
    const int folder = openFolder();
    if (folder < 0) return {};
    // The process id and a per-object counter make names like cover-1234-1.png, cover-1234-2.png;
    // O_EXCL refuses to reuse or follow any existing entry of that name.
    const std::string name = kNamePrefix + std::to_string(getpid()) + "-" +
                             std::to_string(++written_) + ".png";
    const int fd =
        openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    const bool written = writeAll(fd, png);
    // A failed write or close removes the partial file rather than publishing it.
    if (close(fd) != 0 || !written) {
        unlinkat(folder, name.c_str(), 0);
        return {};
    }
    currentName_ = name;
    return fileAddress(folderPath_ + "/" + name);
}

void CoverFile::removeCurrent() {
    if (currentName_.empty()) return;
    if (folderFd_ >= 0) unlinkat(folderFd_, currentName_.c_str(), 0);
    currentName_.clear();
}

void CoverFile::removeAbandoned() {
    // fdopendir takes ownership of the descriptor it is given and closedir closes it, so a
    // duplicate is used to keep folderFd_ open.
    const int fd = dup(folderFd_);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = ownerOf(name);
        // A signal of 0 only probes the process; ESRCH means it no longer exists, while other
        // errors such as a permission refusal leave the file alone, and this process's own files
        // are never touched.
        if (owner > 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH) {
            unlinkat(folderFd_, name.c_str(), 0);
        }
    }
    closedir(dir);
}

}  // namespace app
