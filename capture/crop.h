#pragma once

#include "capture/mode.h"
#include "capture/picture.h"
#include "capture/picture_size.h"

namespace capture {

// The least window picture a mode can crop inside a frame, with the display
// enlarged `scale` times.
constexpr Size LeastWindow(CaptureMode, Frame frame = kWindowFrame, int scale = 1) {
    // Every mode's grid lies inside the display.
    return {scale * kDisplayWidth + frame.left + frame.right,
            scale * kDisplayHeight + frame.top + frame.bottom};
}

// Cuts the display out of a window picture: the picture less the frame and the
// mode's margin (enlarged `scale` times) at each side. A larger window gives a
// larger result. Throws PictureTooSmall below LeastWindow.
Picture CropDisplay(const Picture& window, CaptureMode mode, Frame frame = kWindowFrame,
                    int scale = 1);

// The width x height pixels whose top-left is (left, top); they must lie
// inside the picture.
Picture CutOut(const Picture& picture, int left, int top, int width, int height);

// The display's pixels of the mode's block grid, from a 160 x 144 display.
Picture GridOf(const Picture& display, CaptureMode mode);

}  // namespace capture
