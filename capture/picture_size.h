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

// The most pixels a picture may have, in the window and on the command line:
// twice the largest sensible screenshot, a 256 x 224 bordered display enlarged
// 8 times inside the window frame (2056 x 1857, about 3.8 million pixels). It
// bounds what a picture costs: 32 MB as pixel words.
inline constexpr long long kMostPixels = 8LL * 1024 * 1024;

constexpr bool WithinPixelLimit(long long width, long long height) {
    return width * height <= kMostPixels;
}

// A picture with more pixels than kMostPixels, refused before its pixels are
// allocated. It carries the size, so each program can say it in its own words.
class PictureTooLarge : public std::runtime_error {
public:
    explicit PictureTooLarge(Size picture);
    Size picture;
};

// Throws PictureTooLarge for a picture of that size with more than kMostPixels.
void RequirePixels(long long width, long long height);

}  // namespace capture
