#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace testprocesses {

// One process as its /proc/<pid>/stat shows it.
struct ProcessStat {
    int pid = 0;
    int parent = 0;
    int group = 0;
    // User and system time, in clock ticks (sysconf(_SC_CLK_TCK) of them a second).
    long long cpuTicks = 0;
};

// Read with plain read(): a process may end while it is read, and the stream library turns the
// error that follows into an exception. Empty for a process that is gone.
inline std::string procFile(int pid, const char* name) {
    std::string text;
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// The arguments of a process, each ended by a NUL.
inline std::string commandLineOf(int pid) {
    return procFile(pid, "cmdline");
}

// Every process this one can see; one that ends while the list is made is left out.
inline std::vector<ProcessStat> allProcesses() {
    std::vector<ProcessStat> list;
    DIR* dir = opendir("/proc");
    if (!dir) return list;
    while (dirent* e = readdir(dir)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        // The name in parentheses may hold spaces and parentheses itself: the fields start after
        // the last ')'.
        const std::string line = procFile(pid, "stat");
        const auto nameEnd = line.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 2 > line.size()) continue;
        std::istringstream rest(line.substr(nameEnd + 2));
        std::vector<std::string> f;
        for (std::string x; rest >> x && f.size() < 13;) f.push_back(x);
        // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
        if (f.size() < 13) continue;
        list.push_back({pid, std::atoi(f[1].c_str()), std::atoi(f[2].c_str()),
                        std::atoll(f[11].c_str()) + std::atoll(f[12].c_str())});
    }
    closedir(dir);
    return list;
}

}  // namespace testprocesses
