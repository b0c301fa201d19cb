// The display found in pictures of no known layout: under an emulator's
// menu bar, between bars, stretched and enlarged by no whole number.
#include "reading/display_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "capture/grey.h"
#include "reading/screenshot.h"
#include "rip/png.h"
#include "support/pgm.h"
#include "support/pictures.h"

namespace {

using capture::Picture;
using capture::PixelWord;
using testing_support::Enlarged;
using testing_support::Framed;
using testing_support::LoadScreen;

// Colours a bar of text could have, none of them a grey of the display.
Picture MenuBar(int width, int height) {
    Picture bar(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bar.Set(x, y, (x / 3 + y) % 7 == 0 ? 0x00203040 : 0x00E8E4DC);
    return bar;
}

// The picture under a bar of the given height.
Picture UnderBar(const Picture& picture, int bar) {
    Picture out(picture.Width(), picture.Height() + bar);
    const Picture menu = MenuBar(picture.Width(), bar);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x)
            out.Set(x, y, y < bar ? menu.At(x, y) : picture.At(x, y - bar));
    return out;
}

// Each display pixel spread over the picture's pixels whose centres fall in
// it: an enlargement by any factor, each axis its own, nearest-neighbour.
Picture Stretched(const Picture& display, int width, int height) {
    Picture out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.Set(x, y,
                    display.At((2 * x + 1) * display.Width() / (2 * width),
                               (2 * y + 1) * display.Height() / (2 * height)));
    return out;
}

// Each display pixel blended with its neighbours by its distance from their
// centres: a bilinear enlargement by a whole number, as video scalers make.
Picture Bilinear(const Picture& display, int scale) {
    Picture out(display.Width() * scale, display.Height() * scale);
    auto at = [&](double u, int last) {
        const double clamped = std::clamp(u, 0.0, static_cast<double>(last));
        const int low = static_cast<int>(clamped);
        return std::pair{low, clamped - low};
    };
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            const auto [u, fu] = at((x + 0.5) / scale - 0.5, display.Width() - 1);
            const auto [v, fv] = at((y + 0.5) / scale - 0.5, display.Height() - 1);
            const int u1 = std::min(u + 1, display.Width() - 1);
            const int v1 = std::min(v + 1, display.Height() - 1);
            const double grey =
                (1 - fv) *
                    ((1 - fu) * (display.At(u, v) & 0xFF) + fu * (display.At(u1, v) & 0xFF)) +
                fv * ((1 - fu) * (display.At(u, v1) & 0xFF) + fu * (display.At(u1, v1) & 0xFF));
            out.Set(x, y, static_cast<PixelWord>(std::lround(grey)) * 0x010101);
        }
    return out;
}

Picture ReadOf(const Picture& picture, std::string* found = nullptr) {
    reading::Display display = reading::CutOutDisplay(picture, {});
    if (found) *found = display.found;
    return display.picture;
}

TEST(DisplayFinderTest, FindsTheDisplayUnderAMenuBar) {
    for (const int scale : {1, 2, 3}) {
        const Picture screen = LoadScreen("trn-stress");
        const Picture window = UnderBar(Enlarged(screen, scale), 22);
        std::string found;
        EXPECT_EQ(ReadOf(window, &found), screen) << scale << "x";
        EXPECT_EQ(found, "display at 0,22 in " + std::to_string(160 * scale) + " x " +
                             std::to_string(144 * scale + 22) + ", " + std::to_string(scale) + "x");
    }
}

// Black bars beside a display whose own edge columns are black: the place
// is the display's shape in the middle, not the picture nor the bars' inside.
TEST(DisplayFinderTest, FindsADisplayBetweenBarsThoughItsEdgesAreTheBars) {
    Picture screen = LoadScreen("acid2");
    for (int y = 0; y < screen.Height(); ++y)
        for (const int x : {0, 1, 158, 159}) screen.Set(x, y, capture::kBlack);
    const Picture boxed = Framed(Stretched(screen, 540, 486), {150, 0, 150, 0}, capture::kBlack);
    std::string found;
    EXPECT_EQ(ReadOf(boxed, &found), screen);
    EXPECT_EQ(found, "display at 150,0 in 840 x 486, 3.375x");
}

// Stretched to 4:3 and 16:9 by no whole number: each display pixel is read
// from the middle of its cell.
TEST(DisplayFinderTest, ReadsADisplayStretchedByNoWholeNumber) {
    const Picture screen = LoadScreen("tearing");
    for (const auto& [width, height] :
         {std::pair{576, 432}, std::pair{768, 432}, std::pair{1440, 1080}, std::pair{1200, 1080}}) {
        std::string found;
        EXPECT_EQ(ReadOf(Stretched(screen, width, height), &found), screen) << width;
        EXPECT_TRUE(found.starts_with("display at 0,0 in ")) << found;
    }
}

// A bilinear enlargement of single-pixel detail: each cell's middle takes
// some of its neighbours, more from one side than the other. What they lent
// is no doubt about the cell.
TEST(DisplayFinderTest, ReadsABilinearEnlargementWithoutDoubt) {
    for (const char* name : {"mealybug-scy-change", "trn-stress"})
        for (const int scale : {2, 4}) {
            const Picture screen = LoadScreen(name);
            const std::optional<reading::FoundDisplay> found =
                reading::FindDisplay(Bilinear(screen, scale));
            ASSERT_TRUE(found) << name << " " << scale << "x";
            EXPECT_EQ(found->display, screen) << name << " " << scale << "x";
            EXPECT_EQ(found->doubtful, 0u) << name << " " << scale << "x";
        }
}

TEST(DisplayFinderTest, APictureOfNoDisplayIsRefused) {
    Picture photo(400, 300);
    for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x)
            photo.Set(x, y, static_cast<PixelWord>(x * 2654435761u ^ y * 40503u) & 0x00FFFFFF);
    try {
        ReadOf(photo);
        FAIL() << "read";
    } catch (const reading::BadScreenshot& error) {
        EXPECT_STREQ(error.what(),
                     "no display found: nowhere in its 400 x 300 pixels is a 160 x 144 display "
                     "of four shades");
    }
}

Picture RealDesktop() {
    return rip::ReadPngFile(std::string(MOSARO_TEST_DATA) + "/windows/desktop.png");
}

// A display enlarged exactly and laid anywhere on a real desktop, over
// text, over a plain background and at its edges, is found there, at any
// phase of its cells; the desktop alone shows no display.
TEST(DisplayFinderTest, FindsAnExactDisplayAnywhereOnADesktop) {
    const Picture desktop = RealDesktop();
    struct Laid {
        const char* screen;
        int scale, left, top;
    };
    const Laid cases[] = {{"acid2", 2, 101, 37},     {"cpu-instrs", 2, 960, 500},
                          {"acid2", 3, 0, 0},        {"dmg-sound", 3, 777, 367},
                          {"cpu-instrs", 4, 5, 223}, {"acid2", 4, 639, 223}};
    for (const Laid& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " at " + std::to_string(c.scale) + "x");
        const Picture screen = LoadScreen(c.screen);
        const Picture enlarged = Enlarged(screen, c.scale);
        Picture picture = desktop;
        for (int y = 0; y < enlarged.Height(); ++y)
            for (int x = 0; x < enlarged.Width(); ++x)
                picture.Set(c.left + x, c.top + y, enlarged.At(x, y));
        std::string found;
        EXPECT_EQ(ReadOf(picture, &found), screen);
        EXPECT_EQ(found, "display at " + std::to_string(c.left) + "," + std::to_string(c.top) +
                             " in 1280 x 800, " + std::to_string(c.scale) + "x");
    }
    EXPECT_THROW(ReadOf(desktop), reading::BadScreenshot);
}

// A window on a plain desktop: the places inside the plain colour around it
// are exact too, a few cells off the display over the plain; the display is
// found where it is.
TEST(DisplayFinderTest, AWindowOnAPlainDesktopIsFoundWhereItIs) {
    const Picture screen = LoadScreen("cpu-instrs");
    const Picture window = UnderBar(Enlarged(screen, 3), 22);
    Picture desktop(1280, 800, capture::kBlack);
    for (int y = 0; y < window.Height(); ++y)
        for (int x = 0; x < window.Width(); ++x) desktop.Set(400 + x, 229 + y, window.At(x, y));
    std::string found;
    EXPECT_EQ(ReadOf(desktop, &found), screen);
    EXPECT_EQ(found, "display at 400,251 in 1280 x 800, 3x");
}

// Real windows of an emulator, alone and among other windows on a desktop:
// the display under its menu bar, at 1x between black pillars. The place each lies at is the
// window's own layout (tests/data/windows/README.md); the display read there is the picture's own
// pixels.
TEST(DisplayFinderTest, FindsTheDisplayInRealEmulatorWindows) {
    struct Window {
        const char* file;
        int left, top, scale;
    };
    const Window windows[] = {{"mgba-qt-1x.png", 40, 22, 1},   {"mgba-qt-menu-1x.png", 40, 22, 1},
                              {"mgba-qt-2x.png", 0, 22, 2},    {"mgba-qt-3x.png", 0, 22, 3},
                              {"mgba-qt-4x.png", 0, 22, 4},    {"desktop-1x.png", 440, 251, 1},
                              {"desktop-2x.png", 400, 251, 2}, {"desktop-3x.png", 330, 222, 3},
                              {"desktop-4x.png", 520, 22, 4}};
    for (const Window& w : windows) {
        SCOPED_TRACE(w.file);
        const Picture window =
            rip::ReadPngFile(std::string(MOSARO_TEST_DATA) + "/windows/" + w.file);
        Picture expected(160, 144);
        for (int y = 0; y < 144; ++y)
            for (int x = 0; x < 160; ++x)
                expected.Set(x, y, window.At(w.left + x * w.scale, w.top + y * w.scale));
        std::string found;
        EXPECT_EQ(ReadOf(window, &found), expected);
        EXPECT_EQ(found, "display at " + std::to_string(w.left) + "," + std::to_string(w.top) +
                             " in " + std::to_string(window.Width()) + " x " +
                             std::to_string(window.Height()) + ", " + std::to_string(w.scale) +
                             "x");
    }
}

// At 1x any stretch of black-and-white text is as exact as a display: a
// real 1x window laid on a real desktop, over text, on black and at the
// edges, is found under its menu bar, and nowhere in the text beside or
// below it.
TEST(DisplayFinderTest, FindsA1xWindowAmongTextOnADesktop) {
    const Picture window =
        rip::ReadPngFile(std::string(MOSARO_TEST_DATA) + "/windows/mgba-qt-menu-1x.png");
    Picture expected(160, 144);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 160; ++x) expected.Set(x, y, window.At(40 + x, 22 + y));
    for (const auto& [left, top] :
         {std::pair{100, 50}, std::pair{0, 0}, std::pair{300, 300}, std::pair{900, 500},
          std::pair{1040, 634}, std::pair{20, 400}}) {
        Picture desktop = RealDesktop();
        for (int y = 0; y < window.Height(); ++y)
            for (int x = 0; x < window.Width(); ++x)
                desktop.Set(left + x, top + y, window.At(x, y));
        std::string found;
        EXPECT_EQ(ReadOf(desktop, &found), expected) << left << "," << top;
        EXPECT_EQ(found, "display at " + std::to_string(left + 40) + "," +
                             std::to_string(top + 22) + " in 1280 x 800, 1x");
    }
}

// A plain part of a larger picture is no window's pillars: a 3x window whose
// picture is not an exact enlargement (a band drawn off its cells, as a
// window half redrawn shows) is read at 3x, never as a 1x display in the
// middle of its white.
TEST(DisplayFinderTest, APlainPartOfTheDisplayIsNoPillars) {
    Picture screen = LoadScreen("acid2");
    for (int y = 72; y < 144; ++y)
        for (int x = 0; x < 160; ++x) screen.Set(x, y, capture::kWhite);  // its lower half blank
    Picture display = Enlarged(screen, 3);
    for (int y = 56; y < 161; ++y)
        for (int x = 0; x < 320; ++x) display.Set(x, y, capture::kBlack);
    std::string found;
    ReadOf(UnderBar(display, 22), &found);
    EXPECT_TRUE(found.starts_with("display at 0,22 in 480 x 454, 3x")) << found;
}

}  // namespace
