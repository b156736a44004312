/*
 * Decodes the 28 bundled covers once at construction and keeps only their 12 x 12 block means,
 * indexed by song id - 1. distanceTo compares a picture's block means with one cover's, and
 * identify runs it over every cover to find a clear winner.
 */
#include "StationCovers.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "drawing/Image.h"

namespace e2etest {

StationCovers::StationCovers() {
    for (int song = 1; song <= 28; ++song) {
        char name[64];
        // Song 3 reads /station/covers/03.jpg below the source folder.
        std::snprintf(name, sizeof name, "/station/covers/%02d.jpg", song);
        std::ifstream file(std::string(LANQI_SOURCE_DIR) + name, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
        const drawing::Image image = drawing::Image::decode(bytes);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                pixels.push_back(image.bitmap().row(y)[x] & 0xFFFFFF);  // opaque: as stored
            }
        }
        means_.push_back(ScreenPicture(image.width(), image.height(), std::move(pixels))
                             .blockMeans(kBlocks));
    }
}

double StationCovers::distanceTo(const ScreenPicture& picture, int song) const {
    // Out-of-range songs and empty pictures score the largest double, so identify never picks
    // them.
    if (song < 1 || song > static_cast<int>(means_.size()) || picture.empty()) {
        return std::numeric_limits<double>::max();
    }
    const std::vector<double> seen = picture.blockMeans(kBlocks);
    const std::vector<double>& cover = means_[song - 1];
    double sum = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) sum += std::abs(seen[i] - cover[i]);
    // The mean over 12 x 12 blocks x 3 channels, 432 values on the 0 to 255 scale.
    return sum / static_cast<double>(seen.size());
}

int StationCovers::identify(const ScreenPicture& picture) const {
    // Close to one cover and clearly closer to it than to any other: the covers differ by
    // tens of levels per block, scaling and JPEG noise by a few.
    constexpr double kCloseEnough = 12;
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max(), second = bestDistance;
    for (int song = 1; song <= static_cast<int>(means_.size()); ++song) {
        const double d = distanceTo(picture, song);
        if (d < bestDistance) {
            second = bestDistance;
            bestDistance = d;
            best = song;
        } else if (d < second) {
            second = d;
        }
    }
    // Best 5 with second 30 names the best song. Best 5 with second 9 is too close to call and
    // gives 0, as does any best above 12.
    return bestDistance <= kCloseEnough && second > 2 * bestDistance ? best : 0;
}

}  // namespace e2etest
