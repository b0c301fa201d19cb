#pragma once

#include <cstddef>
#include <span>

#include "capture/picture.h"

namespace rip {

inline constexpr std::size_t kRgbBytes = 3;
// Bytes after the last pixel, so that the last pixels can be loaded as whole
// words and vectors.
inline constexpr std::size_t kRgbSlack = 16;

// Pixel words from a row of RGB bytes followed by at least kRgbSlack more:
// libpng's own filler and byte swap took two passes, and more time. Four
// pixels a byte shuffle where the processor has one.
void ToWords(const unsigned char* from, std::span<capture::PixelWord> to);
// The same a pixel at a time: what the shuffle is held to.
void ToWordsOneByOne(const unsigned char* from, std::span<capture::PixelWord> to);

}  // namespace rip
