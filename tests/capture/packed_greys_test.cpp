#include "capture/packed_greys.h"

#include <gtest/gtest.h>

#include "capture/grey.h"
#include "support/pgm.h"

namespace {

using capture::PackedGreys;

TEST(PackedGreysTest, AScreenInTheGreysComesBackAsItWas) {
    const capture::Picture screen = testing_support::LoadScreen("acid2");
    const PackedGreys packed(screen);
    ASSERT_TRUE(packed.AllGrey());
    EXPECT_EQ(packed.Unpack(), screen);
    EXPECT_EQ(packed.Bytes() * 16, screen.ScanLine(0).size() * screen.Height() * 4);
}

TEST(PackedGreysTest, OddSizesAndEveryGreyAtEveryPlace) {
    for (const int width : {1, 7, 9, 17}) {
        capture::Picture picture(width, 3);
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                picture.Set(x, y, capture::kGreyOfIndex[static_cast<std::size_t>(x * 3 + y) % 4]);
        const PackedGreys packed(picture);
        ASSERT_TRUE(packed.AllGrey());
        EXPECT_EQ(packed.Unpack(), picture) << width;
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
    EXPECT_EQ(packed.Column(0)[0], 0b11'00'00'00'00'00'00'01);
    EXPECT_EQ(packed.Column(0)[1], 0);
    EXPECT_EQ(packed.Column(1)[0], 0);
    EXPECT_EQ(packed.Column(1)[1], 0b10'00'00'00'00'00'00'00);
}

TEST(PackedGreysTest, AnyOtherColourReadsAsWhiteAndIsNotAllGrey) {
    for (const capture::PixelWord other :
         {0x00FCFAFCu, 0xFF000000u, 0x00555556u, 0x00333333u, 0x00AAAA55u, 0x01FFFFFFu}) {
        capture::Picture picture(4, 4, capture::kLightGrey);
        picture.Set(3, 2, other);
        const PackedGreys packed(picture);
        EXPECT_FALSE(packed.AllGrey()) << std::hex << other;
        EXPECT_EQ(packed.Column(0)[2], 0b01'01'01'00'00'00'00'00) << std::hex << other;
    }
}

}  // namespace
