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

// A frame's counts of each shade (0 to 3 a pixel), and how many pixels of
// two frames of one size agree: read eight pixels a word.
std::array<long, 4> CountShades(std::span<const std::uint8_t> shades);
long SameShades(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// The palette (BGP) maps the four colour numbers to shades, and a game may
// change it between frames: a death screen inverted, a stretch of play in
// other shades. The picture is the same, so every pixel of one shade changes
// to one other shade at once. Frames in order are told apart so: one that
// differs from the one before in most pixels, but agrees with it nearly
// everywhere once its shades are swapped, shows the same map in another
// palette, and is read in the session's (its first frame's) shades. A fade
// maps shades many to one, in their order, a step at a time, and a flash
// shows one shade: their frames are told as faded, not swapped.
class PaletteRemap {
public:
    // A fade darkens or lightens a step at a time, up to this many: three
    // steps take four shades to one.
    static constexpr int kDeepestFade = 3;
    // A fade is over within this many frames, a second of a video at 60
    // frames a second: a palette kept longer is the play's own.
    static constexpr int kLongestFade = 64;

    // The next frame's shades, 0 to 3 a pixel: how to read them.
    Remap Next(std::span<const std::uint8_t> shades);
    // Whether that frame was drawn in a fade (to black or white, or back) or
    // a flash, or shows one shade: its picture cannot be read in the
    // session's shades.
    bool Faded() const { return faded_; }

private:
    using Counts = std::array<long, 4>;
    // How often each shade of this frame stands where the frame before
    // shows each: met[this][before].
    using Met = std::array<std::array<long, 4>, 4>;
    // Follows the palette from the frame before to this one: a swap, or a
    // step of a fade.
    void Step(std::span<const std::uint8_t> shades, const Counts& counts);
    Met MetOf(std::span<const std::uint8_t> shades) const;

    std::vector<std::uint8_t> before_;  // the frame before, as it was drawn
    Counts beforeCounts_{};             // its counts of each shade
    Remap remap_ = kSameShades;         // the frame before's, to the session's
    int depth_ = 0;                     // steps into a fade
    int fadedFor_ = 0;                  // frames since the fade began
    bool faded_ = false;
};

}  // namespace registration
