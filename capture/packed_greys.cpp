#include "capture/packed_greys.h"

#include "capture/grey.h"

namespace capture {

std::optional<PackedGreys> PackedGreys::Pack(const Picture& picture) {
    PackedGreys packed;
    packed.width_ = picture.Width(), packed.height_ = picture.Height();
    const std::size_t stride = packed.Stride();
    packed.indices_.resize(stride * static_cast<std::size_t>(picture.Height()));
    unsigned others = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        const auto words = picture.ScanLine(y);
        std::uint8_t* out = packed.indices_.data() + stride * static_cast<std::size_t>(y);
        // Without branches, a byte at a time, so that the compiler may do
        // many pixels at once.
        const auto indexOf = [&](std::size_t x) {
            if (x >= words.size()) return 0u;
            const PixelWord word = words[x];
            const unsigned index =
                (word == kLightGrey) | (word == kDarkGrey) * 2 | (word == kBlack) * 3;
            others |= (word != kWhite) & (index == 0);
            return index;
        };
        for (std::size_t byte = 0; byte < stride; ++byte) {
            const std::size_t x = byte * kPixelsPerByte;
            out[byte] = static_cast<std::uint8_t>(indexOf(x) | indexOf(x + 1) << 2 |
                                                  indexOf(x + 2) << 4 | indexOf(x + 3) << 6);
        }
    }
    if (others != 0) return std::nullopt;
    return packed;
}

Picture PackedGreys::Unpack() const {
    Picture picture(width_, height_);
    const std::size_t stride = Stride();
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* in = indices_.data() + stride * static_cast<std::size_t>(y);
        const auto words = picture.ScanLine(y);
        for (std::size_t x = 0; x < words.size(); ++x)
            words[x] = kGreyOfIndex[in[x / kPixelsPerByte] >> (2 * (x % kPixelsPerByte)) & 3];
    }
    return picture;
}

}  // namespace capture
