#pragma once

#include <string>
#include <vector>

namespace app {

// Finds the bundled station's start page: under share/lanqifm/station beside an installed
// program's bin folder, else in the source tree the program was built from.
class StationLocator {
public:
    // The folders looked in, in order, for a program at `executable` (an absolute path).
    static std::vector<std::string> candidates(const std::string& executable);
    // The file: address of the first candidate's index.html that exists; empty when none does.
    static std::string find(const std::string& executable);
    // The absolute path of the running program ("/proc/self/exe"); empty when unknown.
    static std::string runningExecutable();
};

}  // namespace app
