#include "capture/packed_greys.h"

#include <gtest/gtest.h>

#include "capture/grey.h"
#include "support/pgm.h"

namespace {

TEST(PackedGreysTest, AScreenInTheGreysComesBackAsItWas) {
    const capture::Picture screen = testing_support::LoadScreen("acid2");
    const auto packed = capture::PackedGreys::Pack(screen);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(packed->Unpack(), screen);
    EXPECT_EQ(packed->Bytes() * 16, screen.ScanLine(0).size() * screen.Height() * 4);
}

TEST(PackedGreysTest, OddSizesAndEveryGreyAtEveryPlace) {
    capture::Picture picture(7, 3);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.Set(x, y, capture::kGreyOfIndex[static_cast<std::size_t>(x * 3 + y) % 4]);
    const auto packed = capture::PackedGreys::Pack(picture);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(packed->Unpack(), picture);
}

TEST(PackedGreysTest, AnyOtherColourIsNotPacked) {
    for (const capture::PixelWord other : {0x00FCFAFCu, 0xFF000000u, 0x00555556u}) {
        capture::Picture picture(4, 4, capture::kLightGrey);
        picture.Set(3, 2, other);
        EXPECT_FALSE(capture::PackedGreys::Pack(picture).has_value()) << std::hex << other;
    }
}

}  // namespace
