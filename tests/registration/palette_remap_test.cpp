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

}  // namespace
