#include "capture/crop.h"

#include <algorithm>

namespace capture {

Picture CropDisplay(const Picture& window, CaptureMode mode, Frame frame, int scale) {
    RequireSize(window, LeastWindow(mode, frame, scale));
    const int margin = scale * mode.margin;
    const int left = margin + frame.left;
    const int top = frame.top;
    const int width = window.Width() - left - (margin + frame.right);
    const int height = window.Height() - top - frame.bottom;
    Picture display(width, height);
    for (int y = 0; y < height; ++y) {
        const auto row = window.ScanLine(top + y).subspan(static_cast<std::size_t>(left));
        std::copy_n(row.begin(), width, display.ScanLine(y).begin());
    }
    return display;
}

}  // namespace capture
