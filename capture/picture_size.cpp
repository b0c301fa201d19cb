#include "capture/picture_size.h"

#include "io/message.h"

namespace capture {

PictureTooSmall::PictureTooSmall(Size picture, Size least)
    : std::runtime_error(io::Message("The picture is %d x %d pixels, less than the %d x %d needed",
                                     picture.width, picture.height, least.width, least.height)),
      picture(picture),
      least(least) {}

void RequireSize(const Picture& picture, Size least) {
    if (picture.Width() < least.width || picture.Height() < least.height)
        throw PictureTooSmall({picture.Width(), picture.Height()}, least);
}

}  // namespace capture
