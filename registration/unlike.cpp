/*
 * Counts the pixels whose shade differs from a flat map's at a shift. Unlike tests each pixel
 * against the map's edges, while UnlikeAlong reads a PaddedMap, whose margin bytes stand in for
 * those tests. A pixel off the map adds one either way, so the two agree while the shifts stay
 * within the margins.
 */
#include "registration/unlike.h"

#include <algorithm>

namespace registration {
namespace {

// What a margin holds: no shade, nor kUnseen.
constexpr std::uint8_t kOff = 0xFF;
// Shifts counted at once: their counts stay in the first level of cache.
constexpr int kRun = 256;

}  // namespace

std::size_t Unlike(const LayerRegion& map, std::span<const Pixel> pixels, int dx, int dy) {
    std::size_t unlike = 0;
    for (const Pixel& pixel : pixels) {
        const int x = dx + pixel.x, y = dy + pixel.y;
        unlike += x < 0 || y < 0 || x >= map.width || y >= map.height ||
                  map.shades[static_cast<std::size_t>(y * map.width + x)] != pixel.shade;
    }
    return unlike;
}

// bytes_ is sized from width_, so width_ must stay declared before it.
PaddedMap::PaddedMap(const LayerRegion& map, int marginX, int marginY)
    : marginX_(marginX),
      marginY_(marginY),
      width_(map.width + 2 * marginX),
      bytes_(static_cast<std::size_t>(width_ * (map.height + 2 * marginY)), kOff) {
    for (int y = 0; y < map.height; ++y)
        std::copy_n(&map.shades[static_cast<std::size_t>(y * map.width)], map.width,
                    &bytes_[static_cast<std::size_t>((y + marginY) * width_ + marginX)]);
}

void UnlikeAlong(const PaddedMap& map, std::span<const Pixel> pixels, int dx0, int dy, int count,
                 std::uint32_t* out) {
    std::uint32_t counts[kRun];
    for (int first = 0; first < count; first += kRun) {
        // The last run takes what is left: a count of 600 gives runs of 256, 256 and 88.
        const int run = std::min(kRun, count - first);
        std::fill_n(counts, run, 0u);
        for (const Pixel& pixel : pixels) {
            // row[i] is the map's byte under this pixel at shift dx0 + first + i.
            const std::uint8_t* row = map.At(pixel.x + dx0 + first, pixel.y + dy);
            for (int i = 0; i < run; ++i) counts[i] += row[i] != pixel.shade;
        }
        std::copy_n(counts, run, out + first);
    }
}

}  // namespace registration
