/*
 * Refuses pictures by size: each check throws an exception that carries the sizes as fields beside
 * a message already formatted by io::Message.
 */
#include "capture/picture_size.h"

#include "io/message.h"

namespace capture {

PictureTooSmall::PictureTooSmall(Size picture, Size least)
    : std::runtime_error(io::Message("The picture is %d x %d pixels, less than the %d x %d needed",
                                     picture.width, picture.height, least.width, least.height)),
      picture(picture),
      least(least) {}

void RequireSize(const Picture& picture, Size least) {
    // One short side is enough to refuse: 200 x 100 fails a least of 160 x 144 although its width
    // would do.
    if (picture.Width() < least.width || picture.Height() < least.height)
        throw PictureTooSmall({picture.Width(), picture.Height()}, least);
}

PictureTooLarge::PictureTooLarge(Size picture)
    : std::runtime_error(
          io::Message("The picture is %d x %d pixels; Mosaro takes at most %lld pixels",
                      picture.width, picture.height, kMostPixels)),
      picture(picture) {}

void RequirePixels(long long width, long long height) {
    // The limit itself passes: 4096 x 2048 is exactly kMostPixels, and one more row throws.
    if (!WithinPixelLimit(width, height))
        throw PictureTooLarge({static_cast<int>(width), static_cast<int>(height)});
}

}  // namespace capture
