#pragma once

#include "capture/mode.h"
#include "capture/picture.h"
#include "capture/picture_size.h"

namespace capture {

// The least window picture a mode can crop inside a frame, with the display
// enlarged `scale` times.
constexpr Size LeastWindow(CaptureMode mode, Frame frame = kWindowFrame, int scale = 1) {
    return {scale * (mode.width + 2 * mode.margin) + frame.left + frame.right,
            scale * kDisplayHeight + frame.top + frame.bottom};
}

// Cuts the display out of a window picture: the picture less the frame and the
// mode's margin (enlarged `scale` times) at each side. A larger window gives a
// larger result. Throws PictureTooSmall below LeastWindow.
Picture CropDisplay(const Picture& window, CaptureMode mode, Frame frame = kWindowFrame,
                    int scale = 1);

}  // namespace capture
