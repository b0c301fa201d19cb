// A video's frames read at the place learned from the first: the same
// display as each frame read whole, from its brightness alone.
#include "reading/known_place.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "capture/grey.h"
#include "support/pgm.h"
#include "support/pictures.h"

namespace {

using capture::Picture;
using testing_support::LoadScreen;

constexpr std::array<std::uint8_t, 256> Identity() {
    std::array<std::uint8_t, 256> levels{};
    for (int i = 0; i < 256; ++i)
        levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return levels;
}
constexpr std::array<std::uint8_t, 256> kFullRange = Identity();

// A frame's luma plane: the display stretched to `width` x `height` by
// nearest neighbour at `left` in a black picture `frameWidth` wide, one
// pixel in `sparse` moved by up to `noise` levels as a lossy code moves it.
struct Plane {
    std::vector<std::uint8_t> bytes;
    int width = 0, height = 0;
    capture::GreyPlane View() const { return {bytes.data(), width, width, height, &kFullRange}; }
    Picture AsPicture() const {
        Picture picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.Set(
                    x, y,
                    capture::PixelWord{bytes[static_cast<std::size_t>(y * width + x)]} * 0x010101);
        return picture;
    }
};

Plane Frame(const Picture& display, int width, int height, int left, int frameWidth, int noise,
            int sparse, std::uint32_t seed) {
    Plane plane{std::vector<std::uint8_t>(static_cast<std::size_t>(frameWidth * height)),
                frameWidth, height};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moved(-noise, noise), which(1, sparse);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int level =
                static_cast<int>(display.At((2 * x + 1) * display.Width() / (2 * width),
                                            (2 * y + 1) * display.Height() / (2 * height)) &
                                 0xFF);
            plane.bytes[static_cast<std::size_t>(y * frameWidth + left + x)] =
                static_cast<std::uint8_t>(
                    std::clamp(level + (which(random) == 1 ? moved(random) : 0), 0, 255));
        }
    return plane;
}

struct Case {
    const char* name;
    int width, height, left, frameWidth, noise, sparse;
};

// The speed trick held to the plain road: frames of several screens read at
// the place learned from the first give each screen, as each gives read
// whole where that finds it right. (Read whole, a frame of much noise may
// be found at another place, or refused: the place known is surer.)
TEST(KnownPlaceTest, FramesReadAtThePlaceAsReadWhole) {
    const Case cases[] = {
        {"3x exact", 480, 432, 0, 480, 0, 1},
        {"3x, a few pixels far off", 480, 432, 0, 480, 40, 20},
        {"1080 lines exact", 1200, 1080, 360, 1920, 0, 1},
        {"1080 lines, every pixel a little off", 1200, 1080, 360, 1920, 24, 1},
    };
    const char* screens[] = {"acid2", "trn-stress", "tearing", "palettely"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<reading::KnownPlace> place;
        std::size_t asWhole = 0;
        for (std::uint32_t seed = 0; seed < std::size(screens); ++seed) {
            SCOPED_TRACE(screens[seed]);
            const Picture screen = LoadScreen(screens[seed]);
            const Plane plane =
                Frame(screen, c.width, c.height, c.left, c.frameWidth, c.noise, c.sparse, seed);
            std::optional<reading::Display> whole;
            try {
                whole = reading::CutOutDisplay(plane.AsPicture(), {});
            } catch (const reading::BadScreenshot&) {
            }
            if (!place) {
                ASSERT_TRUE(whole && whole->picture == screen);
                place = reading::PlaceToKeep(*whole, plane.width, plane.height);
                ASSERT_TRUE(place);
                continue;
            }
            const std::optional<reading::Display> read = reading::ReadAtPlace(plane.View(), *place);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->picture, screen);
            if (whole && whole->picture == screen) {
                EXPECT_EQ(read->found, whole->found);
                ++asWhole;
            }
        }
        EXPECT_GE(asWhole, 1u);
    }
}

// A frame that does not show the display where it was (a new layout, a
// picture of something else) is not read there.
TEST(KnownPlaceTest, AFrameOfSomethingElseIsNotReadAtThePlace) {
    const Plane first = Frame(LoadScreen("acid2"), 1200, 1080, 360, 1920, 0, 1, 1);
    const auto place = reading::PlaceToKeep(reading::CutOutDisplay(first.AsPicture(), {}),
                                            first.width, first.height);
    ASSERT_TRUE(place);
    Plane noise = first;
    std::mt19937 random(7);
    for (std::uint8_t& byte : noise.bytes) byte = static_cast<std::uint8_t>(random());
    EXPECT_FALSE(reading::ReadAtPlace(noise.View(), *place));
    // Elsewhere in the frame: moved by half a display.
    const Plane moved = Frame(LoadScreen("acid2"), 600, 540, 0, 1920, 0, 1, 1);
    EXPECT_FALSE(reading::ReadAtPlace(moved.View(), *place));
    // A frame of another size (streams joined end to end), the display at
    // the old place's top-left enlarged twice as much: found again.
    const Plane larger = Frame(LoadScreen("acid2"), 2400, 2160, 0, 2400, 0, 1, 1);
    EXPECT_FALSE(reading::ReadAtPlace(larger.View(), *place));
}

// A display of one colour (a fade, a blank screen) tells no place.
TEST(KnownPlaceTest, ABlankDisplayTellsNoPlace) {
    const Plane blank = Frame(Picture(160, 144, capture::kWhite), 1200, 1080, 360, 1920, 0, 1, 1);
    EXPECT_FALSE(reading::PlaceToKeep(reading::CutOutDisplay(blank.AsPicture(), {}), blank.width,
                                      blank.height));
}

}  // namespace
