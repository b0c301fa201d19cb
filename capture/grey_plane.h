#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace capture {

// A picture's brightness alone, one byte a pixel, as a video's luma plane
// holds it: rows `stride` bytes apart, in memory the picture's owner keeps.
// `levels` turns a stored byte into a brightness from 0 to 255 (a video's
// luma often runs from 16 to 235 only).
struct GreyPlane {
    const std::uint8_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
    const std::array<std::uint8_t, 256>* levels = nullptr;

    std::span<const std::uint8_t> Row(int y) const {
        return {pixels + y * stride, static_cast<std::size_t>(width)};
    }
    std::uint8_t Level(std::uint8_t stored) const { return (*levels)[stored]; }
};

}  // namespace capture
