#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sprites/objects.h"

namespace sprites {

// How an appearance shows its cel: the machine flips a sprite sideways (x),
// upside down (y) or both. Bit 0 is x, bit 1 is y, so flips compose by xor.
enum class Flip : std::uint8_t { None = 0, X = 1, Y = 2, XY = 3 };
inline Flip Then(Flip a, Flip b) {
    return static_cast<Flip>(static_cast<std::uint8_t>(a) ^ static_cast<std::uint8_t>(b));
}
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
class CelBook {
public:
    // The cel the object shows (a new one if none before) and how flipped.
    std::size_t Add(const Object& object, std::size_t frame);
    // A cel whose opaque pixels another cel of its size shows too, alike and
    // up to a flip, is that cel seen over a background of some of its
    // shades: it is merged into it. Returns each cel's index after, in the
    // order first seen.
    std::vector<std::size_t> Confirm();

    const std::vector<Cel>& Cels() const { return cels_; }
    const std::vector<std::vector<Sighting>>& Seen() const { return seen_; }

private:
    std::vector<Cel> cels_;
    std::vector<std::vector<Sighting>> seen_;
    std::map<std::string, std::size_t> byKey_;  // the least of a cel's flips, and its size
};

}  // namespace sprites
