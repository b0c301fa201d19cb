/*
 * Checks pictures packed at 2 bits a pixel. Small fixed pictures pin down the bit layout and the
 * treatment of colours that are not greys. Larger ones, real and random, are unpacked again or
 * compared with a second way to the same result: packing from indices, or taking ColourIndex of
 * one pixel at a time.
 */
#include "capture/packed_greys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "capture/grey.h"
#include "capture/tile_row.h"
#include "support/pgm.h"

namespace {

using capture::PackedGreys;

TEST(PackedGreysTest, AScreenInTheGreysComesBackAsItWas) {
    const capture::Picture screen = testing_support::LoadScreen("acid2");
    const PackedGreys packed(screen);
    ASSERT_TRUE(packed.AllGrey());
    EXPECT_EQ(packed.Unpack(), screen);
    // Two bits for each 32-bit pixel is a sixteenth. This is exact only when the width is a
    // multiple of 8, since a partly filled word still takes its full space.
    EXPECT_EQ(packed.Bytes() * 16, screen.ScanLine(0).size() * screen.Height() * 4);
}

TEST(PackedGreysTest, OddSizesAndEveryGreyAtEveryPlace) {
    // None of these widths is a multiple of 8, so the last word of each row is partly filled; 17
    // needs three columns.
    for (const int width : {1, 7, 9, 17}) {
        capture::Picture picture(width, 3);
        // Going right the index runs 0, 3, 2, 1, and each row down starts one higher, so
        // neighbours differ.
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                picture.Set(x, y, capture::kGreyOfIndex[static_cast<std::size_t>(x * 3 + y) % 4]);
        const PackedGreys packed(picture);
        ASSERT_TRUE(packed.AllGrey());
        EXPECT_EQ(packed.Unpack(), picture) << width;
    }
}

// Packing a picture's grey indices gives the words of packing its pixels.
TEST(PackedGreysTest, GreyIndicesPackAsThePictureDoes) {
    std::mt19937 random(3);
    for (const int width : {1, 7, 8, 9, 17, 160})
        for (const int height : {1, 3, 144}) {
            capture::Picture picture(width, height);
            std::vector<std::uint8_t> indices;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    indices.push_back(static_cast<std::uint8_t>(random() % 4));
                    picture.Set(x, y, capture::kGreyOfIndex[indices.back()]);
                }
            const PackedGreys fromPixels(picture), fromIndices(indices, width, height);
            ASSERT_TRUE(fromIndices.AllGrey());
            ASSERT_EQ(fromIndices.Bytes(), fromPixels.Bytes());
            // The bound rounds the width up to whole columns: width 9 gives columns 0 and 1.
            // Comparing words also covers the unused places of the last column, which Unpack would
            // not show.
            for (int column = 0; column * PackedGreys::kPixelsPerWord < width; ++column) {
                const auto a = fromIndices.Column(column), b = fromPixels.Column(column);
                ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()))
                    << width << " x " << height << " column " << column;
            }
            EXPECT_EQ(fromIndices.Unpack(), picture);
        }
}

// Eight pixels a word, the first highest, a column of words after another;
// white beyond the right edge.
TEST(PackedGreysTest, WordsHoldEightPixelsFirstHighest) {
    capture::Picture picture(10, 2, capture::kWhite);
    picture.Set(0, 0, capture::kBlack);
    picture.Set(7, 0, capture::kLightGrey);
    picture.Set(8, 1, capture::kDarkGrey);
    const PackedGreys packed(picture);
    // Black, index 3, at x = 0 takes the top two bits and light grey, index 1, at x = 7 the lowest
    // two. Dark grey at x = 8 is the first pixel of column 1.
    EXPECT_EQ(packed.Column(0)[0], 0b11'00'00'00'00'00'00'01);
    EXPECT_EQ(packed.Column(0)[1], 0);
    EXPECT_EQ(packed.Column(1)[0], 0);
    EXPECT_EQ(packed.Column(1)[1], 0b10'00'00'00'00'00'00'00);
}

TEST(PackedGreysTest, AnyOtherColourReadsAsWhiteAndIsNotAllGrey) {
    for (const capture::PixelWord other :
         {0x00FCFAFCu, 0xFF000000u, 0x00555556u, 0x00333333u, 0x00AAAA55u, 0x01FFFFFFu}) {
        capture::Picture picture(4, 4, capture::kLightGrey);
        // One such pixel turns AllGrey false for the whole picture. It is the fourth in row 2, so
        // that word holds three light greys, its own 00, and four more 00 beyond the width of 4.
        picture.Set(3, 2, other);
        const PackedGreys packed(picture);
        EXPECT_FALSE(packed.AllGrey()) << std::hex << other;
        EXPECT_EQ(packed.Column(0)[2], 0b01'01'01'00'00'00'00'00) << std::hex << other;
    }
}

// The packing's trick (a grey's bits repeat) against the plain rule, a pixel
// at a time: every real screen, and random pictures of greys, greys with
// other top bits and other colours, which read as white.
void ExpectPackedAsPlain(const capture::Picture& picture, const std::string& name) {
    const PackedGreys packed(picture);
    bool allGrey = true;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const capture::PixelWord pixel = picture.At(x, y);
            allGrey = allGrey && capture::IsGrey(pixel);
            const auto word =
                packed.Column(x / PackedGreys::kPixelsPerWord)[static_cast<std::size_t>(y)];
            ASSERT_EQ(capture::PackedIndex(word, x % PackedGreys::kPixelsPerWord),
                      capture::ColourIndex(pixel))
                << name << " at " << x << "," << y;
        }
    EXPECT_EQ(packed.AllGrey(), allGrey) << name;
    if (allGrey) {
        EXPECT_EQ(packed.Unpack(), picture) << name;
    }
}

TEST(PackedGreysTest, AgreesWithThePlainRuleOnRealScreensAndNoise) {
    for (const std::string& name : testing_support::ScreenNames())
        ExpectPackedAsPlain(testing_support::LoadScreen(name), name);
    std::mt19937 random(3);
    // The percentage of pixels given another colour: 0 keeps the picture all grey, so Unpack is
    // checked too, and 1 leaves about 8 strays among 37 * 21 = 777 pixels.
    for (const int others : {0, 1, 50}) {
        capture::Picture noise(37, 21);
        for (int y = 0; y < noise.Height(); ++y)
            for (capture::PixelWord& pixel : noise.ScanLine(y)) {
                pixel = capture::kGreyOfIndex[random() % 4];
                if (static_cast<int>(random() % 100) < others)
                    pixel = random() % 2 ? static_cast<capture::PixelWord>(random())
                                         : pixel | 0x01000000;
            }
        ExpectPackedAsPlain(noise, "noise with others " + std::to_string(others));
    }
}

}  // namespace
