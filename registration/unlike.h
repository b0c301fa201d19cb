#pragma once

// How many of a frame's pixels a flat map does not show at a shift: shade by
// shade, a pixel off the map or where it saw nothing counting as unlike.

#include <cstdint>
#include <span>
#include <vector>

#include "registration/session.h"

namespace registration {

struct Pixel {
    int x, y;
    std::uint8_t shade;
};

// The pixels moved by dx, dy that the map does not show, one at a time.
std::size_t Unlike(const LayerRegion& map, std::span<const Pixel> pixels, int dx, int dy);

// A flat map with a margin around it that no shade equals, so that shifting
// pixels along a row reads the map straight, off its edges too.
class PaddedMap {
public:
    PaddedMap(const LayerRegion& map, int marginX, int marginY);
    // The byte of map pixel x, y, which lies at most the margins off the map.
    const std::uint8_t* At(int x, int y) const {
        return &bytes_[static_cast<std::size_t>((y + marginY_) * width_ + x + marginX_)];
    }

private:
    int marginX_, marginY_, width_;
    std::vector<std::uint8_t> bytes_;
};

// Unlike at each shift dx0 + i, dy for i from 0 to count - 1, into out[i]:
// a row of shifts at once, which the compiler counts many bytes at a time.
// Every pixel moved so must lie within the map's margins.
void UnlikeAlong(const PaddedMap& map, std::span<const Pixel> pixels, int dx0, int dy, int count,
                 std::uint32_t* out);

}  // namespace registration
