#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace registration {

// A shade for each shade a frame shows: what it is in the session's own
// palette.
using Remap = std::array<std::uint8_t, 4>;
inline constexpr Remap kSameShades{0, 1, 2, 3};

// The palette (BGP) maps the four colour numbers to shades, and a game may
// change it between frames: a death screen inverted, a stretch of play in
// other shades. The picture is the same, so every pixel of one shade changes
// to one other shade at once. Frames in order are told apart so: one that
// differs from the one before in most pixels, but agrees with it nearly
// everywhere once its shades are swapped, shows the same map in another
// palette, and is read in the session's (its first frame's) shades.
class PaletteRemap {
public:
    // The next frame's shades, 0 to 3 a pixel: how to read them.
    Remap Next(std::span<const std::uint8_t> shades);

private:
    std::vector<std::uint8_t> before_;  // the frame before, as it was drawn
    Remap remap_ = kSameShades;         // the frame before's, to the session's
};

}  // namespace registration
