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
    static constexpr std::size_t kPixelsPerByte = 4;

private:
    std::size_t Stride() const {
        return (static_cast<std::size_t>(width_) + kPixelsPerByte - 1) / kPixelsPerByte;
    }
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> indices_;  // each row in whole bytes, first pixel lowest
};

}  // namespace capture
