#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace capture {

// One pixel: blue in bits 0-7, green 8-15, red 16-23, bits 24-31 zero.
using PixelWord = std::uint32_t;

// Mosaro's one assumption of byte order: pixel words are written a byte at a
// time (the PNG reader's shuffle: blue, green, red, zero) and read as words,
// and tile rows are read from memory four at a time as one word
// (capture::FourRows).
static_assert(std::endian::native == std::endian::little,
              "pixel words and packed tile rows are laid out for little-endian machines");

// A picture of pixel words, rows top to bottom, pixels left to right.
class Picture {
public:
    Picture() = default;
    Picture(int width, int height, PixelWord fill = 0)
        : width_(width), height_(height), pixels_(Count(width, height), fill) {}

    int Width() const { return width_; }
    int Height() const { return height_; }

    std::span<PixelWord> ScanLine(int row) {
        return std::span(pixels_).subspan(Offset(row), static_cast<std::size_t>(width_));
    }
    std::span<const PixelWord> ScanLine(int row) const {
        return std::span(pixels_).subspan(Offset(row), static_cast<std::size_t>(width_));
    }
    PixelWord At(int x, int y) const { return ScanLine(y)[static_cast<std::size_t>(x)]; }
    void Set(int x, int y, PixelWord word) { ScanLine(y)[static_cast<std::size_t>(x)] = word; }

    bool operator==(const Picture&) const = default;

private:
    static std::size_t Count(int width, int height) {
        return width > 0 && height > 0 ? static_cast<std::size_t>(width) * height : 0;
    }
    std::size_t Offset(int row) const { return static_cast<std::size_t>(row) * width_; }

    int width_ = 0;
    int height_ = 0;
    std::vector<PixelWord> pixels_;
};

}  // namespace capture
