/*
 * Checks the encoder against known bytes and against itself. The table-driven cases paint a white
 * display, encode it in a mode and compare each byte with a few listed exceptions over two default
 * values, one for each bit plane. The tests after them check which pixels are read, which pictures
 * are refused, and that a grid or block encoded directly gives the bytes of the longer way round.
 */
#include "capture/encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

#include "capture/crop.h"
#include "capture/grey.h"
#include "support/pgm.h"

namespace {

using capture::CaptureMode;
using capture::kFullMode;
using capture::kHalfAlignedMode;
using capture::Picture;
using capture::PixelWord;

struct EncodeCase {
    const char* name;
    CaptureMode mode;
    std::function<void(Picture&)> paint;  // on an all-white 160 x 144 picture
    std::map<std::size_t, int> bytes;     // offset -> value
    int evenRest = 0, oddRest = 0;        // every other low- and high-plane byte
};
// GoogleTest finds this by argument-dependent lookup; without it a failure would show the struct's
// raw bytes instead of the name.
void PrintTo(const EncodeCase& c, std::ostream* out) {
    *out << c.name;
}

void Fill(Picture& picture, PixelWord word) {
    for (int y = 0; y < picture.Height(); ++y)
        for (auto& pixel : picture.ScanLine(y)) pixel = word;
}

// The captures are by value because the painter is stored in kCases and runs long after this call
// has returned.
auto Pixel(int x, int y, PixelWord word) {
    return [=](Picture& picture) { picture.Set(x, y, word); };
}

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, GivesTheExpectedBytes) {
    const EncodeCase& c = GetParam();
    Picture display(capture::kDisplayWidth, capture::kDisplayHeight, capture::kWhite);
    if (c.paint) c.paint(display);
    const auto capture = capture::EncodeCapture(display, c.mode);
    ASSERT_EQ(capture.size(), c.mode.byteSize);
    for (std::size_t at = 0; at < capture.size(); ++at) {
        // A listed offset wins over the defaults. The others must match their plane's default, so
        // a stray bit anywhere in the capture fails the case.
        const auto listed = c.bytes.find(at);
        const int expected = listed != c.bytes.end() ? listed->second
                             : at % 2 == 0           ? c.evenRest
                                                     : c.oddRest;
        ASSERT_EQ(std::to_integer<int>(capture[at]), expected) << "byte " << at;
    }
}

// The offsets follow from 64-byte blocks of four 16-byte tiles: top left, top right, bottom left,
// bottom right, with two bytes a tile row. Full mode has 10 blocks across and the half-aligned one
// 9, so the second block row starts at 640 or 576. Pixel (159,143) is in block 8 * 10 + 9 = 89, at
// 5696; its tile adds 48 and its row 14, giving 5758, and as the eighth pixel it is bit 0, hence
// 0x01.
const EncodeCase kCases[] = {
    {"AllWhite", kFullMode, nullptr, {}},
    {"AllWhiteHalf", kHalfAlignedMode, nullptr, {}},
    {"AllBlack", kFullMode, [](Picture& p) { Fill(p, capture::kBlack); }, {}, 0xFF, 0xFF},
    {"AllBlackHalf",
     kHalfAlignedMode,
     [](Picture& p) { Fill(p, capture::kBlack); },
     {},
     0xFF,
     0xFF},
    {"RepeatingGreys",
     kFullMode,
     [](Picture& p) {
         constexpr PixelWord greys[] = {capture::kWhite, capture::kLightGrey, capture::kDarkGrey,
                                        capture::kBlack};
         // The indices run 0, 1, 2, 3 and repeat, so the low bits of eight pixels are 01010101
         // (0x55) and the high bits 00110011 (0x33).
         for (int y = 0; y < p.Height(); ++y)
             for (int x = 0; x < p.Width(); ++x) p.Set(x, y, greys[x % 4]);
     },
     {},
     0x55,
     0x33},
    {"BlackAtOrigin", kFullMode, Pixel(0, 0, capture::kBlack), {{0, 0x80}, {1, 0x80}}},
    {"LightGreyAt7_0", kFullMode, Pixel(7, 0, capture::kLightGrey), {{0, 0x01}}},
    {"DarkGreyAt1_0", kFullMode, Pixel(1, 0, capture::kDarkGrey), {{1, 0x40}}},
    {"TopRightTile", kFullMode, Pixel(8, 0, capture::kBlack), {{16, 0x80}, {17, 0x80}}},
    {"BottomLeftTile", kFullMode, Pixel(0, 8, capture::kBlack), {{32, 0x80}, {33, 0x80}}},
    {"BottomRightTile", kFullMode, Pixel(8, 8, capture::kBlack), {{48, 0x80}, {49, 0x80}}},
    {"SecondTileRow", kFullMode, Pixel(0, 1, capture::kBlack), {{2, 0x80}, {3, 0x80}}},
    {"SecondBlock", kFullMode, Pixel(16, 0, capture::kBlack), {{64, 0x80}, {65, 0x80}}},
    {"SecondBlockHalf", kHalfAlignedMode, Pixel(16, 0, capture::kBlack), {{64, 0x80}, {65, 0x80}}},
    {"SecondBlockRow", kFullMode, Pixel(0, 16, capture::kBlack), {{640, 0x80}, {641, 0x80}}},
    {"SecondBlockRowHalf",
     kHalfAlignedMode,
     Pixel(0, 16, capture::kBlack),
     {{576, 0x80}, {577, 0x80}}},
    {"LastPixel", kFullMode, Pixel(159, 143, capture::kBlack), {{5758, 0x01}, {5759, 0x01}}},
    {"LastPixelHalf",
     kHalfAlignedMode,
     Pixel(143, 143, capture::kBlack),
     {{5182, 0x01}, {5183, 0x01}}},
    {"ColumnsPastTheModeAreNotRead",
     kHalfAlignedMode,
     [](Picture& p) {
         for (int y = 0; y < p.Height(); ++y)
             for (int x = 144; x < p.Width(); ++x) p.Set(x, y, capture::kBlack);
     },
     {}},
    {"NearGreyIsWhite", kFullMode, [](Picture& p) { Fill(p, 0x00565656); }, {}},
    {"HighByteMakesBlackWhite", kFullMode, [](Picture& p) { Fill(p, 0xFF000000); }, {}},
    {"HighByteMakesGreyWhite", kFullMode, [](Picture& p) { Fill(p, 0x01AAAAAA); }, {}},
};

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, EncodeTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeCaptureTest, ReadsOnlyTheTopLeftOfALargerPicture) {
    Picture display(200, 180, capture::kWhite);
    // Black fills only the part beyond 160 x 144, so a pixel read from there would set bits where
    // zero bytes are expected.
    for (int y = 0; y < display.Height(); ++y)
        for (int x = 0; x < display.Width(); ++x)
            if (x >= 160 || y >= 144) display.Set(x, y, capture::kBlack);
    for (const auto mode : {kFullMode, kHalfAlignedMode})
        EXPECT_EQ(capture::EncodeCapture(display, mode), std::vector<std::byte>(mode.byteSize));
}

TEST(EncodeCaptureTest, RefusesAPictureSmallerThanTheMode) {
    EXPECT_THROW(capture::EncodeCapture(Picture(159, 144), kFullMode), capture::PictureTooSmall);
    EXPECT_THROW(capture::EncodeCapture(Picture(144, 143), kHalfAlignedMode),
                 capture::PictureTooSmall);
    EXPECT_NO_THROW(capture::EncodeCapture(Picture(144, 144), kHalfAlignedMode));
}

// Encoding a grid straight from the display gives the bytes of encoding the
// grid cut out first, at every kind of start.
TEST(EncodeCaptureTest, AGridFromTheDisplayIsTheGridCutOut) {
    const Picture screen = testing_support::LoadScreen("acid2");
    // The starts cover no shift, a whole tile, a shift inside a tile on both axes, and the last
    // row and column of a 16-pixel block.
    for (const auto& [x, y] : {std::pair{0, 0}, {8, 0}, {5, 3}, {0, 15}, {15, 15}}) {
        const CaptureMode mode = capture::AlignedAt(x, y);
        EXPECT_EQ(capture::EncodeGrid(screen, mode),
                  capture::EncodeCapture(capture::GridOf(screen, mode), mode))
            << x << "," << y;
    }
}

}  // namespace

namespace {

// A block given by its colour indices encodes as the same block drawn in the
// greys, at every block of a real screen.
TEST(EncodeCaptureTest, ABlockOfIndicesIsTheBlockDrawnInTheGreys) {
    const Picture screen = testing_support::LoadScreen("acid2");
    // Steps of 7 and 5 make the blocks overlap and put their corners both on and off the 8-pixel
    // tile grid.
    for (int top = 0; top + 16 <= screen.Height(); top += 7)
        for (int left = 0; left + 16 <= screen.Width(); left += 5) {
            std::array<std::uint8_t, 256> shades{};
            // Indices go row by row, 16 to a row, so x = 3, y = 2 lands at 35.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    shades[static_cast<std::size_t>(y * 16 + x)] = static_cast<std::uint8_t>(
                        capture::ColourIndex(screen.At(left + x, top + y)));
            std::array<std::byte, capture::kBlockBytes> drawn{}, given{};
            capture::EncodeBlock(screen, left, top, drawn);
            capture::EncodeShades(shades, given);
            ASSERT_EQ(given, drawn) << left << "," << top;
        }
}

}  // namespace
