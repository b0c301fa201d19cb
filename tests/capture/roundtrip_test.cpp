/*
 * Sends each stored screen through the whole chain: a window frame is put round it, CropDisplay
 * cuts it off, EncodeCapture makes the bytes, and two separate readers turn them back into a
 * picture. Both results must equal the columns of the original screen that the mode keeps.
 */
#include <gtest/gtest.h>

#include "capture/crop.h"
#include "capture/encoder.h"
#include "capture/sheet.h"
#include "support/pgm.h"
#include "support/pictures.h"
#include "support/tiles.h"

namespace {

using capture::Picture;

// The caller keeps first + count within the width; nothing is clipped here.
Picture Columns(const Picture& picture, int first, int count) {
    Picture part(count, picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < count; ++x) part.Set(x, y, picture.At(first + x, y));
    return part;
}

TEST(RoundTripTest, RealScreenshotsDecodeBackToTheDisplay) {
    const auto names = testing_support::ScreenNames();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        const Picture screen = testing_support::LoadScreen(name);
        for (const auto mode : {capture::kFullMode, capture::kHalfAlignedMode}) {
            SCOPED_TRACE(name + (mode == capture::kFullMode ? " full" : " half aligned"));
            const auto capture = capture::EncodeCapture(
                capture::CropDisplay(testing_support::Framed(screen, capture::kWindowFrame), mode),
                mode);
            // The half aligned mode drops a margin of 8 columns on each side, so its reference is
            // columns 8 to 151 of the screen, 144 in all.
            const Picture encoded = Columns(screen, mode.margin, mode.width);
            EXPECT_EQ(testing_support::DecodeBlocks(capture, mode.width, capture::kDisplayHeight),
                      encoded);
            // A sheet as wide as a row of blocks is the display again.
            EXPECT_EQ(testing_support::DrawSheet(capture, mode.BlocksAcross()), encoded);
        }
    }
}

}  // namespace
