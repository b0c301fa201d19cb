#pragma once

#include <stdexcept>

#include "capture/mode.h"
#include "capture/picture.h"

namespace capture {

// A window picture too small to hold the display the mode needs.
class PictureTooSmall : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cuts the display out of a window picture: the picture less the frame and the
// mode's margin at each side. A larger window gives a larger result.
Picture CropDisplay(const Picture& window, CaptureMode mode, Frame frame = kWindowFrame);

}  // namespace capture
