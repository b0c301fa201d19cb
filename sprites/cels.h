#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "sprites/objects.h"

namespace sprites {

// How an appearance shows its cel: the machine flips a sprite sideways (x),
// upside down (y) or both. Bit 0 is x, bit 1 is y.
enum class Flip : std::uint8_t { None = 0, X = 1, Y = 2, XY = 3 };
const char* FlipName(Flip flip);  // "none", "x", "y", "xy"

// A distinct appearance of an object: its pixels, kClear where transparent.
struct Cel {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};
std::vector<std::uint8_t> Flipped(int width, int height, const std::vector<std::uint8_t>& pixels,
                                  Flip flip);

// Where a cel was seen: frame, top-left in its display, and flipped how.
struct Sighting {
    std::size_t frame = 0;
    int x = 0, y = 0;
    Flip flip = Flip::None;
};

// The cels of whole objects, each once up to flips, in the order first seen.
// Each pixel of a cel is known as what it may be: an opaque shade, or where
// an appearance showed the background's shade, that shade or transparent.
// An appearance joins the first cel of its size (up to a flip) that every
// pixel of it may be; a pixel seen over two shades of background is
// transparent, and one no appearance told is left transparent.
class CelBook {
public:
    // The cel the object shows (a new one if none fits) and how flipped.
    std::size_t Add(const Object& object, std::size_t frame);
    // Each cel's pixels from what its appearances told.
    std::vector<Cel> Cels() const;
    const std::vector<std::vector<Sighting>>& Seen() const { return seen_; }

private:
    struct Possible {
        int width = 0, height = 0;
        std::vector<std::uint8_t> may;  // a pixel's set: bit s for shade s, kMayBeClear
    };
    std::vector<Possible> cels_;
    std::vector<std::vector<Sighting>> seen_;
    std::map<std::pair<int, int>, std::vector<std::size_t>> bySize_;
};

}  // namespace sprites
