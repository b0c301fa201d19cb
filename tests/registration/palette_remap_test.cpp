// Frames in another palette told from the frame before: the same picture
// with its shades swapped, whatever else changed with it.
#include "registration/palette_remap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using registration::kSameShades;
using registration::Remap;
using Frame = std::vector<std::uint8_t>;

constexpr int kWidth = 160, kHeight = 144;

// A screen of play: a sky, ground and some texture, shifted by `dx`.
Frame Screen(int dx, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> texture(256 * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 256; ++x)
            texture[static_cast<std::size_t>(y * 256 + x)] =
                y < 90 ? (random() % 9 == 0 ? 1 : 0) : static_cast<std::uint8_t>(2 + random() % 2);
    Frame frame;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.push_back(texture[static_cast<std::size_t>(y * 256 + (x + dx) % 256)]);
    return frame;
}

Frame Swapped(Frame frame, const Remap& swap) {
    for (std::uint8_t& shade : frame) shade = swap[shade];
    return frame;
}

// Only the frames drawn in another palette than the first are read through
// a swap back to it; a flash of one shade keeps the palette it came in.
TEST(PaletteRemapTest, TellsTheFramesInAnotherPalette) {
    const Remap inverted{3, 2, 1, 0}, lighter{1, 0, 2, 3};
    const struct {
        const char* name;
        Frame frame;
        Remap expected;
    } frames[] = {
        {"the first", Screen(0, 1), kSameShades},
        {"scrolled", Screen(2, 1), kSameShades},
        {"inverted", Swapped(Screen(4, 1), inverted), inverted},
        {"inverted, scrolled", Swapped(Screen(7, 1), inverted), inverted},
        {"a flash", Frame(kWidth * kHeight, 0), inverted},
        {"back after the flash", Screen(9, 1), kSameShades},
        {"another screen", Screen(0, 2), kSameShades},
        {"its light shades swapped", Swapped(Screen(3, 2), lighter), lighter},
        {"and back", Screen(5, 2), kSameShades},
    };
    registration::PaletteRemap remap;
    for (const auto& f : frames) EXPECT_EQ(remap.Next(f.frame), f.expected) << f.name;
}

// A fade maps shades many to one, keeping their order (BGP E4, F9, FE, FF
// to black; E4, 90, 40, 00 to white): no frame of it is another palette,
// however much of the picture it merges, and the fade in may come back to
// another screen.
TEST(PaletteRemapTest, AFadeIsNoSwap) {
    const Remap darker{1, 2, 3, 3}, darkest{2, 3, 3, 3}, black{3, 3, 3, 3};
    const Remap lighter{0, 0, 1, 2}, lightest{0, 0, 0, 1};
    const struct {
        const char* name;
        Frame frame;
    } frames[] = {
        {"the first", Screen(0, 1)},
        {"darker", Swapped(Screen(1, 1), darker)},
        {"darkest", Swapped(Screen(2, 1), darkest)},
        {"black", Swapped(Screen(3, 1), black)},
        {"another screen, darkest", Swapped(Screen(0, 2), darkest)},
        {"darker", Swapped(Screen(1, 2), darker)},
        {"back", Screen(2, 2)},
        {"lighter", Swapped(Screen(3, 2), lighter)},
        {"lightest", Swapped(Screen(4, 2), lightest)},
        {"lighter again", Swapped(Screen(5, 2), lighter)},
        {"back again", Screen(6, 2)},
    };
    registration::PaletteRemap remap;
    for (const auto& f : frames) EXPECT_EQ(remap.Next(f.frame), kSameShades) << f.name;
}

}  // namespace
