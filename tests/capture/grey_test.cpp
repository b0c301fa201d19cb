/*
 * Checks that NearestGrey maps a colour to the closest of the four greys by its mean, ignoring the
 * top byte, and that IsGrey accepts exact greys only.
 */
#include "capture/grey.h"

#include <gtest/gtest.h>

namespace {

TEST(GreyTest, NearestGreyOfTypicalEmulatorColours) {
    struct Case {
        capture::PixelWord word, nearest;
    };
    const Case cases[] = {
        {0x00FCFAFC, capture::kWhite},
        {0x00FFFFFF, capture::kWhite},
        {0x00ADADAD, capture::kLightGrey},
        {0x00A5A9A5, capture::kLightGrey},
        {0x00525552, capture::kDarkGrey},
        {0x00555555, capture::kDarkGrey},
        {0x00101010, capture::kBlack},
        {0x00000000, capture::kBlack},
        {0x00D5D5D5, capture::kWhite},
        {0x00D4D4D4, capture::kLightGrey},  // either side of 212.5
        {0x00FF0000, capture::kDarkGrey},   // mean 85
        {0xFF000000, capture::kBlack},      // bits 24-31 are not a colour
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capture::NearestGrey(c.word), c.nearest) << std::hex << c.word;
        // Here the top byte does count: 0xFF000000 has black as its nearest grey but is not equal
        // to it, so it is no grey.
        EXPECT_EQ(capture::IsGrey(c.word), c.word == c.nearest) << std::hex << c.word;
    }
}

}  // namespace
