#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "capture/grey.h"
#include "capture/picture.h"

namespace reading {

// Four colours, lightest first: the display's colour indices 0 to 3.
using Palette = std::array<capture::PixelWord, 4>;
inline constexpr std::size_t kColours = std::tuple_size_v<Palette>;

inline constexpr Palette kExactGreys = capture::kGreyOfIndex;

// Emulators' default palettes, lightest first. One line a palette.
inline constexpr Palette kKnownPalettes[] = {
    kExactGreys,
    {0xFFFFFF, 0xADADAD, 0x525252, 0x000000},
    {0xFFFFFF, 0xA5A5A5, 0x525252, 0x000000},
    {0xC6DE8C, 0x84A563, 0x396139, 0x081810},
    {0xE0F8CF, 0x86C06C, 0x306850, 0x071821},
    {0xE0F8D0, 0x88C070, 0x346856, 0x081820},
    {0x9BBC0F, 0x8BAC0F, 0x306230, 0x0F380F},
};

// The first of the emulators' default palettes that holds every one of the
// colours, if any.
std::optional<Palette> KnownPaletteOf(std::span<const capture::PixelWord> colours);

// A display whose colours no rule turns into a palette; the message says why.
class PaletteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Perceived brightness (ITU-R BT.601 weights, in thousandths): the order of a
// palette's colours, lightest first.
constexpr int Brightness(capture::PixelWord colour) {
    return 299 * static_cast<int>(colour >> 16 & 0xFF) +
           587 * static_cast<int>(colour >> 8 & 0xFF) + 114 * static_cast<int>(colour & 0xFF);
}

// "C6DE8C", and a palette as "C6DE8C,84A563,396139,081810".
std::string Hex(capture::PixelWord colour);
std::string DescribePalette(const Palette& palette);

// The palettes of one run: a display of fewer than four colours may take the
// palette that an earlier display of the run showed whole.
class RunPalettes {
public:
    // The palette of a display, the one given or the one its colours show,
    // with the display turned into the exact greys through it. A display of
    // more than four colours takes, with `nearest`, the palette last found in
    // the run (or the exact greys). Throws PaletteError.
    Palette Choose(capture::Picture& display, const std::optional<Palette>& given, bool nearest);

    // Whether the last Choose() left every pixel as it was (the exact greys).
    bool KeptPixels() const { return keptPixels_; }

    // The palettes chosen so far, each once, in the order first chosen.
    const std::vector<Palette>& Met() const { return met_; }

private:
    // The palette that the rules give a display of these colours, at most four.
    Palette ByRules(std::span<const capture::PixelWord> met) const;
    // Notes the palette chosen for a display of these colours; returns it.
    Palette Take(const Palette& palette, std::span<const capture::PixelWord> met);
    void Remember(const Palette& palette);

    Palette last_ = kExactGreys;  // the palette of the run's last display
    std::vector<Palette> found_;  // four-colour displays' palettes, in order
    std::vector<Palette> met_;
    bool keptPixels_ = false;
};

// The display's colours in the order met, at most one beyond a palette's four.
std::vector<capture::PixelWord> ColoursOf(const capture::Picture& display);

// Replaces each pixel of the palette by the exact grey of its index. A pixel
// not in the palette takes the colour nearest in brightness with `nearest`;
// without it, PaletteError names it.
void ToGreys(capture::Picture& display, const Palette& palette, bool nearest);

}  // namespace reading
