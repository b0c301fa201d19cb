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
// another screen. Its frames, and a frame of one shade, are told as faded.
TEST(PaletteRemapTest, AFadeIsNoSwap) {
    const Remap darker{1, 2, 3, 3}, darkest{2, 3, 3, 3}, black{3, 3, 3, 3};
    const Remap lighter{0, 0, 1, 2}, lightest{0, 0, 0, 1};
    const struct {
        const char* name;
        Frame frame;
        bool faded;
    } frames[] = {
        {"the first", Screen(0, 1), false},
        {"darker", Swapped(Screen(1, 1), darker), true},
        {"darkest", Swapped(Screen(2, 1), darkest), true},
        {"black", Swapped(Screen(3, 1), black), true},
        {"another screen, darkest", Swapped(Screen(0, 2), darkest), true},
        {"darker", Swapped(Screen(1, 2), darker), true},
        {"back", Screen(2, 2), false},
        {"scrolled", Screen(3, 2), false},
        // A light screen to white: most of its pixels stay as they were.
        {"lighter", Swapped(Screen(3, 2), lighter), true},
        {"lightest", Swapped(Screen(3, 2), lightest), true},
        {"white but a sprite",
         [] {
             Frame white(kWidth * kHeight, 0);
             for (int y = 60; y < 68; ++y)
                 for (int x = 70; x < 78; ++x) white[static_cast<std::size_t>(y * kWidth + x)] = 3;
             return white;
         }(),
         true},
        {"back again", Screen(3, 2), false},
    };
    registration::PaletteRemap remap;
    for (const auto& f : frames) {
        EXPECT_EQ(remap.Next(f.frame), kSameShades) << f.name;
        EXPECT_EQ(remap.Faded(), f.faded) << f.name;
    }
    // To white, a dark screen: most of its pixels change at each step.
    const Remap inverted{3, 2, 1, 0};
    const auto dark = [&](int dx, const Remap& fade) {
        return Swapped(Swapped(Screen(dx, 3), inverted), fade);
    };
    const struct {
        const char* name;
        Frame frame;
        bool faded;
    } toWhite[] = {
        {"the first", dark(0, kSameShades), false}, {"lighter", dark(1, lighter), true},
        {"lightest", dark(2, lightest), true},      {"lighter again", dark(3, lighter), true},
        {"back", dark(4, kSameShades), false},
    };
    registration::PaletteRemap white;
    for (const auto& f : toWhite) {
        EXPECT_EQ(white.Next(f.frame), kSameShades) << f.name;
        EXPECT_EQ(white.Faded(), f.faded) << f.name;
    }
}

// A screen that changes in a large part (a door opens onto the dark, a
// death's screen) is no step of a fade, though mapping every shade to black
// would explain where it turned black.
TEST(PaletteRemapTest, PartOfTheScreenChangingIsNoFade) {
    // White above, dark grey, then black, a light pixel in forty; then the
    // white turns black but for two lines. Counted alone, the shades look
    // like a step of a fade to black.
    Frame frame;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.push_back((y * kWidth + x) % 40 == 0 ? 1 : y < 44 ? 0 : y < 70 ? 2 : 3);
    registration::PaletteRemap remap;
    remap.Next(frame);
    for (std::size_t i = 0; i < static_cast<std::size_t>(42 * kWidth); ++i)
        if (frame[i] == 0) frame[i] = 3;
    EXPECT_EQ(remap.Next(frame), kSameShades);
    EXPECT_FALSE(remap.Faded());
}

// A palette of fewer shades kept longer than a fade lasts is the play's
// own, and a frame that shows all four shades widely is in no fade.
TEST(PaletteRemapTest, AFadeEnds) {
    const Remap darker{1, 2, 3, 3};
    registration::PaletteRemap kept;
    kept.Next(Screen(0, 1));
    bool faded = true;
    for (int t = 1; t <= registration::PaletteRemap::kLongestFade + 1; ++t) {
        kept.Next(Swapped(Screen(t % 2, 1), darker));
        if (t == 1) {
            EXPECT_TRUE(kept.Faded());
        }
        faded = kept.Faded();
    }
    EXPECT_FALSE(faded) << "past the longest fade";

    // Four shades, each on a quarter of the screen.
    Frame four;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) four.push_back(static_cast<std::uint8_t>(x * 4 / kWidth));
    registration::PaletteRemap shown;
    shown.Next(Screen(0, 1));
    shown.Next(Swapped(Screen(1, 1), darker));
    EXPECT_TRUE(shown.Faded());
    shown.Next(four);
    EXPECT_FALSE(shown.Faded()) << "four shades shown";
}

// Counted eight pixels a word as one at a time, past a word's end too.
TEST(PaletteRemapTest, ShadesAreCountedAsOneByOne) {
    std::mt19937 random(5);
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{23045}}) {
        Frame a(size), b(size);
        for (std::size_t i = 0; i < size; ++i) {
            a[i] = static_cast<std::uint8_t>(random() % 4);
            b[i] = random() % 3 == 0 ? static_cast<std::uint8_t>(random() % 4) : a[i];
        }
        std::array<long, 4> counts{};
        long same = 0;
        for (std::size_t i = 0; i < size; ++i) ++counts[a[i]], same += a[i] == b[i];
        EXPECT_EQ(registration::CountShades(a), counts) << size;
        EXPECT_EQ(registration::SameShades(a, b), same) << size;
    }
}

}  // namespace
