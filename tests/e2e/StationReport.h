#pragma once

#include <string>
#include <vector>

namespace e2etest {

// One report of the bundled station in its report mode: a song it started or a click it
// received, with the state it was in afterwards.
struct StationReport {
    std::string event;  // "song" or "click"
    std::string on;     // what was clicked: a scene or channel name, or a command
    long long load = 0; // when the page load that sent it began (ms)
    int n = 0;          // its number within that load
    std::string station;
    int song = 0;
    bool playing = false;
    std::string view;

    // The reports among a server's request targets, in the order the page sent them.
    static std::vector<StationReport> fromRequests(const std::vector<std::string>& targets);
};

}  // namespace e2etest
