#pragma once

#include <stdexcept>

#include "capture/picture.h"

namespace capture {

struct Size {
    int width, height;
};

// A picture too small for what is asked of it. It carries the numbers, so that
// the window and the command line can each say it in their own words.
class PictureTooSmall : public std::runtime_error {
public:
    PictureTooSmall(Size picture, Size least);
    Size picture, least;
};

// Throws PictureTooSmall unless the picture is at least `least`.
void RequireSize(const Picture& picture, Size least);

}  // namespace capture
