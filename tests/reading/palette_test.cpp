#include "reading/palette.h"

#include <gtest/gtest.h>

#include <set>

#include "capture/encoder.h"
#include "reading/screenshot.h"
#include "support/pgm.h"
#include "support/pictures.h"

namespace {

using capture::Picture;
using reading::Palette;
using testing_support::LoadScreen;

using testing_support::Recoloured;

std::vector<std::byte> ExactRip(const Picture& screen) {
    return capture::EncodeCapture(screen, capture::kFullMode);
}

std::size_t ColourCount(const Picture& picture) {
    std::set<capture::PixelWord> colours;
    for (int y = 0; y < picture.Height(); ++y)
        for (const auto pixel : picture.ScanLine(y)) colours.insert(pixel);
    return colours.size();
}

// The palettes of the table, and two that no table holds.
std::vector<Palette> Palettes() {
    std::vector<Palette> palettes(std::begin(reading::kKnownPalettes),
                                  std::end(reading::kKnownPalettes));
    palettes.push_back({0xF0E4D0, 0xA88C70, 0x584838, 0x140C04});  // sepia
    palettes.push_back({0xD8E8FF, 0x7898C8, 0x304878, 0x000818});  // blue
    return palettes;
}

enum class Layout { Bare, Border, Window };
struct LayoutCase {
    const char* name;
    Layout layout;
    int scale;
};
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

// The display as an emulator saves it: alone, in its border picture, or in
// its window; 1x or enlarged.
Picture Saved(const Picture& display, Layout layout, int scale) {
    const Picture enlarged = testing_support::Enlarged(display, scale);
    switch (layout) {
        case Layout::Bare:
            return enlarged;
        case Layout::Border:
            return testing_support::Framed(enlarged, capture::BorderFrame(scale), 0x00603020);
        case Layout::Window:
            return testing_support::Framed(enlarged, capture::kWindowFrame);
    }
    return {};
}

class EmulatorScreenshotTest : public testing::TestWithParam<LayoutCase> {};

// Every real screen in every palette, saved in this layout, rips with no flags
// to the bytes of the exact-grey screen. A palette is shown whole by a screen
// of four colours first; screens of fewer colours then take it from the run
// (the table's palettes are found without that).
TEST_P(EmulatorScreenshotTest, RipsAsTheExactGreysWithNoFlags) {
    const LayoutCase& c = GetParam();
    const reading::ReadOptions noFlags;
    for (const Palette& palette : Palettes()) {
        reading::RunContext run;
        reading::RipScreenshot(Saved(Recoloured(LoadScreen("acid2"), palette), c.layout, c.scale),
                               noFlags, run);
        for (const auto& name : testing_support::ScreenNames()) {
            const Picture screen = LoadScreen(name);
            const auto ripped = reading::RipScreenshot(
                Saved(Recoloured(screen, palette), c.layout, c.scale), noFlags, run);
            ASSERT_EQ(ripped.capture, ExactRip(screen))
                << name << " in " << reading::DescribePalette(palette);
            EXPECT_TRUE(ripped.warnings.empty()) << ripped.warnings.front();
        }
        EXPECT_EQ(run.palettes.Met(), std::vector<Palette>{palette});
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EmulatorScreenshotTest,
                         testing::Values(LayoutCase{"Bare1x", Layout::Bare, 1},
                                         LayoutCase{"Bare3x", Layout::Bare, 3},
                                         LayoutCase{"Border1x", Layout::Border, 1},
                                         LayoutCase{"Border3x", Layout::Border, 3},
                                         LayoutCase{"Window1x", Layout::Window, 1},
                                         LayoutCase{"Window3x", Layout::Window, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen of the table's palettes needs no earlier screen: fewer colours
// take the first palette of the table that holds them all.
TEST(PaletteTest, TheTablesPalettesAreFoundFromFewerColours) {
    for (const Palette& palette : reading::kKnownPalettes)
        for (const auto& name : testing_support::ScreenNames()) {
            const Picture screen = LoadScreen(name);
            const auto ripped = reading::RipScreenshot(Recoloured(screen, palette), {});
            ASSERT_EQ(ripped.capture, ExactRip(screen))
                << name << " in " << reading::DescribePalette(palette);
        }
}

std::string Refusal(const Picture& picture, const reading::ReadOptions& options,
                    reading::RunContext& run) {
    try {
        reading::RipScreenshot(picture, options, run);
    } catch (const reading::BadScreenshot& error) {
        return error.what();
    }
    return "ripped";
}

TEST(PaletteTest, FewerColoursOfAnUnknownPaletteWaitForTheRunOrForPalette) {
    const Palette sepia = Palettes()[std::size(reading::kKnownPalettes)];
    const Picture screen = LoadScreen("cpu-instrs");
    ASSERT_LT(ColourCount(screen), 4u);
    const Picture twoColours = Recoloured(screen, sepia);
    reading::RunContext alone;
    EXPECT_EQ(Refusal(twoColours, {}, alone),
              "its colours F0E4D0, 140C04 are of no palette met in this run or known; --palette "
              "W,L,D,B says which they are");
    reading::ReadOptions given;
    given.palette = sepia;
    EXPECT_EQ(reading::RipScreenshot(twoColours, given).capture, ExactRip(screen));

    reading::RunContext run;
    reading::RipScreenshot(Recoloured(LoadScreen("acid2"), sepia), {}, run);
    EXPECT_EQ(reading::RipScreenshot(twoColours, {}, run).capture, ExactRip(screen));
}

TEST(PaletteTest, MoreThanFourColoursAreRefusedUnlessNearest) {
    const Picture screen = LoadScreen("acid2");
    Picture noisy = Recoloured(screen, reading::kKnownPalettes[3]);
    noisy.Set(10, 20, 0x00C0D888);  // a fifth colour, near the lightest
    reading::RunContext run;
    EXPECT_EQ(Refusal(noisy, {}, run),
              "it has 5 colours, more than the display's four (the rarest, C0D888, first at "
              "10,20); --nearest takes the nearest of the palette");
    reading::ReadOptions nearest;
    nearest.nearest = true;
    nearest.palette = reading::kKnownPalettes[3];
    EXPECT_EQ(reading::RipScreenshot(noisy, nearest).capture, ExactRip(screen));
    // Without a palette given, the last one the run found.
    nearest.palette.reset();
    reading::RipScreenshot(Recoloured(screen, reading::kKnownPalettes[3]), {}, run);
    EXPECT_EQ(reading::RipScreenshot(noisy, nearest, run).capture, ExactRip(screen));
}

TEST(PaletteTest, FourColoursOfEqualBrightnessAreRefused) {
    // Pure red and a green of the same brightness: which is lighter is a guess.
    const Palette alike = {0xFFFFFF, 0xFF0000, 0x05704F, 0x000000};
    ASSERT_EQ(reading::Brightness(alike[1]), reading::Brightness(alike[2]));
    reading::RunContext run;
    EXPECT_EQ(Refusal(Recoloured(LoadScreen("acid2"), alike), {}, run),
              "two of its four colours, FF0000 and 05704F, are equally bright; --palette W,L,D,B "
              "says which is lighter");
}

TEST(PaletteTest, AGivenPaletteRefusesOtherColoursUnlessNearest) {
    reading::ReadOptions given;
    given.palette = reading::kKnownPalettes[6];
    reading::RunContext run;
    EXPECT_EQ(Refusal(LoadScreen("acid2"), given, run),
              "its colour FFFFFF (first at 0,0) is not in the palette 9BBC0F,8BAC0F,306230,0F380F; "
              "--nearest takes the nearest");
}

}  // namespace
