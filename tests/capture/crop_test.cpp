/*
 * Checks which part of a window picture CropDisplay keeps and which sizes it refuses. The first
 * suite crops windows whose pixels encode their own coordinates, so two opposite corners of the
 * result prove where the cut began and that nothing was shifted or scaled. The second suite walks
 * around the smallest accepted size and reads the error text.
 */
#include "capture/crop.h"

#include <gtest/gtest.h>

namespace {

using capture::CaptureMode;
using capture::CropDisplay;
using capture::kFullMode;
using capture::kHalfAlignedMode;
using capture::Picture;

// Every pixel tells where it came from.
Picture NumberedWindow(int width, int height) {
    Picture window(width, height);
    // The row sits above bit 12 and the column below it, so a word is unique while x stays under
    // 4096. Column 151 of row 143, for instance, holds 143 << 12 | 151.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            window.Set(x, y, static_cast<capture::PixelWord>(y << 12 | x));
    return window;
}

// The frame comes last and has a default, so only cases with another frame have to name one.
struct CropCase {
    const char* name;
    CaptureMode mode;
    int windowWidth, windowHeight;
    int croppedWidth, croppedHeight;
    int firstX;  // window column of the cropped picture's column 0
    capture::Frame frame = capture::kWindowFrame;
};
// GoogleTest finds this overload through the argument's type and prints the case name in place of
// the raw bytes.
void PrintTo(const CropCase& c, std::ostream* out) {
    *out << c.name;
}

class CropTest : public testing::TestWithParam<CropCase> {};

TEST_P(CropTest, CutsTheFrameAndTheMarginAway) {
    const CropCase& c = GetParam();
    const Picture cropped =
        CropDisplay(NumberedWindow(c.windowWidth, c.windowHeight), c.mode, c.frame);
    // The sizes are asserted first because the corner reads below use the expected sizes as
    // coordinates.
    ASSERT_EQ(cropped.Width(), c.croppedWidth);
    ASSERT_EQ(cropped.Height(), c.croppedHeight);
    const int top = c.frame.top;
    EXPECT_EQ(cropped.At(0, 0), static_cast<capture::PixelWord>(top << 12 | c.firstX));
    const int lastX = c.croppedWidth - 1, lastY = c.croppedHeight - 1;
    EXPECT_EQ(cropped.At(lastX, lastY),
              static_cast<capture::PixelWord>((top + lastY) << 12 | (c.firstX + lastX)));
}

// The usual frame takes 8 columns and 65 rows, and the half aligned mode a further 8 columns on
// each side: 168 - 8 - 16 = 144, starting at 4 + 8 = 12. A larger window keeps its surplus and is
// not cut down to 160 x 144: 300 x 250 gives 292 x 185.
INSTANTIATE_TEST_SUITE_P(
    Windows, CropTest,
    testing::Values(CropCase{"FullExact", kFullMode, 168, 209, 160, 144, 4},
                    CropCase{"HalfExact", kHalfAlignedMode, 168, 209, 144, 144, 12},
                    CropCase{"FullLarger", kFullMode, 300, 250, 292, 185, 4},
                    CropCase{"HalfLarger", kHalfAlignedMode, 300, 250, 276, 185, 12},
                    CropCase{"NoFrame", kFullMode, 160, 144, 160, 144, 0, capture::kNoFrame},
                    CropCase{"NoFrameHalf", kHalfAlignedMode, 160, 144, 144, 144, 8,
                             capture::kNoFrame},
                    CropCase{"OtherFrame", kFullMode, 170, 160, 160, 144, 7, {7, 9, 3, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
    const char* name;
    CaptureMode mode;
    int width, height;
    bool accepted;
};
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name;
}

class CropSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(CropSizeTest, RefusesAPictureTooSmallForTheMode) {
    const SizeCase& c = GetParam();
    const Picture window(c.width, c.height, capture::PixelWord{0x00FFFFFF});
    if (c.accepted) {
        // No frame is passed, so the default one applies. Both modes then need the same 168 x 209,
        // although the half aligned one keeps fewer columns.
        EXPECT_NO_THROW(CropDisplay(window, c.mode));
        return;
    }
    try {
        CropDisplay(window, c.mode);
        FAIL() << "a " << c.width << " x " << c.height << " picture was cropped";
    } catch (const capture::PictureTooSmall& error) {
        // The message has to give both the size received and the size needed.
        const std::string message = error.what();
        EXPECT_NE(message.find(std::to_string(c.width) + " x " + std::to_string(c.height)),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("168 x 209"), std::string::npos) << message;
    }
}

// Width and height each miss the limit by one in a case of their own, so a check that looks at one
// side only would fail here.
INSTANTIATE_TEST_SUITE_P(Boundary, CropSizeTest,
                         testing::Values(SizeCase{"FullLeast", kFullMode, 168, 209, true},
                                         SizeCase{"FullNarrow", kFullMode, 167, 209, false},
                                         SizeCase{"FullLow", kFullMode, 168, 208, false},
                                         SizeCase{"HalfLeast", kHalfAlignedMode, 168, 209, true},
                                         SizeCase{"HalfNarrow", kHalfAlignedMode, 167, 209, false},
                                         SizeCase{"HalfLow", kHalfAlignedMode, 168, 208, false},
                                         SizeCase{"Empty", kFullMode, 0, 0, false},
                                         SizeCase{"Tiny", kHalfAlignedMode, 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
