/*
 * Builds the list of station folders to try, and returns the file address of the first one that
 * holds index.html.
 */
#include "app/program/StationLocator.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "app/station/PageAddress.h"

namespace app {

std::vector<std::string> StationLocator::candidates(const std::string& executable) {
    std::vector<std::string> folders;
    const std::filesystem::path program(executable);
    if (program.has_parent_path()) {
        // For /usr/bin/lanqifm the grandparent is /usr, which gives /usr/share/lanqifm/station; a
        // bare name with no folder skips this candidate.
        folders.push_back((program.parent_path().parent_path() / "share/lanqifm/station").string());
    }
    folders.push_back(std::string(LANQI_SOURCE_DIR) + "/station");
    return folders;
}

std::string StationLocator::find(const std::string& executable) {
    for (const auto& folder : candidates(executable)) {
        std::error_code error;
        const auto page = std::filesystem::path(folder) / "index.html";
        if (std::filesystem::is_regular_file(page, error)) {
            return fileAddress(std::filesystem::weakly_canonical(page, error).string());
        }
    }
    return {};
}

std::string StationLocator::runningExecutable() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink does not end the text with a null, so the length bounds the string; a failure or an
    // empty read gives an empty result.
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace app
