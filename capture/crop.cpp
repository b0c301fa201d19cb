#include "capture/crop.h"

#include <algorithm>

#include "capture/message.h"

namespace capture {
namespace {

void RequireSize(const Picture& window, CaptureMode mode, Frame frame) {
    const int width = MinimumWidth(mode, frame);
    const int height = MinimumHeight(frame);
    if (window.Width() >= width && window.Height() >= height) return;
    throw PictureTooSmall(
        Message("The clipboard picture is %d x %d pixels, too small to hold the display: "
                "%s needs at least %d x %d",
                window.Width(), window.Height(),
                mode == kHalfAlignedMode ? "Half Aligned" : "a full capture", width, height));
}

}  // namespace

Picture CropDisplay(const Picture& window, CaptureMode mode, Frame frame) {
    RequireSize(window, mode, frame);
    const int left = mode.margin + frame.left;
    const int top = frame.top;
    const int width = window.Width() - left - (mode.margin + frame.right);
    const int height = window.Height() - top - frame.bottom;
    Picture display(width, height);
    for (int y = 0; y < height; ++y) {
        const auto row = window.ScanLine(top + y).subspan(static_cast<std::size_t>(left));
        std::copy_n(row.begin(), width, display.ScanLine(y).begin());
    }
    return display;
}

}  // namespace capture
