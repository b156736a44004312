#pragma once

#include <vector>

#include "ScreenPicture.h"

namespace e2etest {

// The bundled station's 28 song covers, to tell which one the player's cover shows: the browser
// scales a 300 x 300 cover to 240 x 240 before the player takes it, so pictures are compared by
// their block means, not pixel by pixel.
class StationCovers {
public:
    StationCovers();

    // The song id (1 to 28) whose cover the picture shows, or 0 when it shows none of them.
    int identify(const ScreenPicture& picture) const;
    // How far the picture is from the song's cover (mean channel difference of the blocks).
    double distanceTo(const ScreenPicture& picture, int song) const;

private:
    static constexpr int kBlocks = 12;
    std::vector<std::vector<double>> means_;  // by song id - 1
};

}  // namespace e2etest
