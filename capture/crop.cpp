/*
 * Copies rectangles of pixels into new pictures: the display out of a window, or a mode's block
 * grid out of a display. Both callers check the size first, because CutOut needs its rectangle
 * inside the picture.
 */
#include "capture/crop.h"

#include <algorithm>

namespace capture {

Picture CropDisplay(const Picture& window, CaptureMode mode, Frame frame, int scale) {
    RequireSize(window, LeastWindow(mode, frame, scale));
    // The margin is in display pixels and grows with the scale, while the frame does not: a margin
    // of 8 at scale 3 takes 24.
    const int margin = scale * mode.margin;
    const int left = margin + frame.left;
    const int top = frame.top;
    const int width = window.Width() - left - (margin + frame.right);
    const int height = window.Height() - top - frame.bottom;
    return CutOut(window, left, top, width, height);
}

Picture CutOut(const Picture& picture, int left, int top, int width, int height) {
    Picture part(width, height);
    for (int y = 0; y < height; ++y) {
        const auto row = picture.ScanLine(top + y).subspan(static_cast<std::size_t>(left));
        std::copy_n(row.begin(), width, part.ScanLine(y).begin());
    }
    return part;
}

Picture GridOf(const Picture& display, CaptureMode mode) {
    RequireSize(display, {kDisplayWidth, kDisplayHeight});
    return CutOut(display, mode.margin, mode.top, mode.width, mode.height);
}

}  // namespace capture
