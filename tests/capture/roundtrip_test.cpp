#include <gtest/gtest.h>

#include "capture/crop.h"
#include "capture/encoder.h"
#include "support/pgm.h"
#include "support/tiles.h"

namespace {

using capture::Picture;

// The screenshot inside an emulator window's frame of a colour the display never shows.
Picture Framed(const Picture& screen) {
    const auto frame = capture::kWindowFrame;
    Picture window(screen.Width() + frame.left + frame.right,
                   screen.Height() + frame.top + frame.bottom, 0x00123456);
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            window.Set(frame.left + x, frame.top + y, screen.At(x, y));
    return window;
}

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
            const auto capture =
                capture::EncodeCapture(capture::CropDisplay(Framed(screen), mode), mode);
            EXPECT_EQ(testing_support::DecodeBlocks(capture, mode.width, capture::kDisplayHeight),
                      Columns(screen, mode.margin, mode.width));
        }
    }
}

}  // namespace
