/*
 * Finds the page renderer's private memory by reading /proc. It first maps every process to its
 * parent, then walks the browser's descendants depth first, keeps the processes whose command line
 * marks them as page renderers, and adds up each one's private clean and dirty kilobytes from
 * smaps_rollup. The largest of those totals is the answer.
 */
#include "app/station/RendererMemory.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace app {

namespace {

// Every process's parent, from /proc/PID/stat.
std::multimap<pid_t, pid_t> childrenByParent() {
    std::multimap<pid_t, pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only entries whose whole name is a positive number are processes; names such as "self"
        // are skipped.
        if (pid <= 0 || *end != '\0') continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The name in parentheses may hold spaces and parentheses of its own.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        // After the last ")" come the state and then the parent's pid.
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent) {
            children.emplace(static_cast<pid_t>(parent), static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    return children;
}

bool rendersPages(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    // The arguments are separated by NUL bytes; reading the whole file in binary lets each find
    // search all of them at once.
    const std::string line{std::istreambuf_iterator<char>(file), {}};
    return line.find("--type=renderer") != std::string::npos &&
           line.find("--extension-process") == std::string::npos &&
           line.find("--top-chrome-webui") == std::string::npos;
}

std::optional<std::uint64_t> privateBytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    std::uint64_t kib = 0;
    std::uint64_t total = 0;
    bool read = false;
    while (file >> key) {
        if (key == "Private_Clean:" || key == "Private_Dirty:") {
            if (!(file >> kib)) break;
            total += kib;
            read = true;
        }
        // Skips the rest of the line (its "kB" unit or an unwanted value), up to 4096 characters.
        file.ignore(1 << 12, '\n');
    }
    // With no Private line read (no such process, or the file unreadable) the answer is nothing
    // rather than 0.
    if (!read) return std::nullopt;
    // The file counts in kB: 300 clean plus 100 dirty gives 409600 bytes.
    return total * 1024;
}

}  // namespace

std::optional<std::uint64_t> pageRendererPrivateBytes(pid_t browser) {
    if (browser <= 0) return std::nullopt;
    const std::multimap<pid_t, pid_t> children = childrenByParent();
    std::optional<std::uint64_t> largest;
    std::vector<pid_t> todo{browser};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        const auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it) todo.push_back(it->second);
        // Children are queued before this test, so renderers below processes that are not
        // renderers are still reached; the browser itself is never measured.
        if (pid == browser || !rendersPages(pid)) continue;
        const std::optional<std::uint64_t> bytes = privateBytes(pid);
        // On equal totals the first one found stays.
        if (bytes && (!largest || *bytes > *largest)) largest = bytes;
    }
    return largest;
}

}  // namespace app
