#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "capture/picture.h"

namespace rip {

// A file that is not a PNG picture we can read; the message says why.
class PngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The picture of a PNG file's bytes as pixel words. Any colour type, depth and
// interlacing; alpha is dropped as the clipboard path drops it, and no gamma
// is applied, so saved greys stay exact.
// Throws PngError, and capture::PictureTooLarge before allocating the pixels
// of a picture larger than capture::kMostPixels.
capture::Picture DecodePng(std::span<const std::byte> file);

// The same read from a file as the decoding goes, never whole; also throws
// io::FileError when the file cannot be opened or read, or is not a regular file.
capture::Picture ReadPngFile(const std::filesystem::path& file);

// A 2-bit indexed PNG of a picture in the four greys (other words count as
// white) of width x height, drawn a band at a time: band(top) gives the rows
// from `top` on, at least one, so a tall picture is never whole.
using GreyBands = std::function<capture::Picture(int top)>;
std::vector<std::byte> EncodeGreyPng(int width, int height, const GreyBands& band);

// A pixel word that is none of the greys: with `clear`, a clear pixel.
inline constexpr capture::PixelWord kClear = 0xFF000000;

// The same with the greys drawn in the four colours given, lightest first
// (the run's palette); with `clear`, kClear pixels are clear.
std::vector<std::byte> EncodeGreysAs(int width, int height,
                                     const std::array<capture::PixelWord, 4>& colours,
                                     const GreyBands& band, bool clear = false);

}  // namespace rip
