#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/picture.h"

namespace capture {

// A picture in the four exact greys at 2 bits a pixel: a sixteenth of its
// size, for pictures that wait in memory.
class PackedGreys {
public:
    // Nothing when a pixel is not one of the greys.
    static std::optional<PackedGreys> Pack(const Picture& picture);
    Picture Unpack() const;
    std::size_t Bytes() const { return indices_.size(); }

private:
    static constexpr int kPixelsPerByte = 4;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> indices_;  // row after row, first pixel lowest
};

}  // namespace capture
