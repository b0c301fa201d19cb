#include "capture/packed_greys.h"

#include "capture/grey.h"

namespace capture {

std::optional<PackedGreys> PackedGreys::Pack(const Picture& picture) {
    PackedGreys packed;
    packed.width_ = picture.Width(), packed.height_ = picture.Height();
    const std::size_t stride = packed.Stride();
    packed.indices_.assign(stride * static_cast<std::size_t>(picture.Height()), 0);
    unsigned others = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        const auto words = picture.ScanLine(y);
        std::uint8_t* out = packed.indices_.data() + stride * static_cast<std::size_t>(y);
        // Without branches, so that the compiler may do many pixels at once.
        for (std::size_t x = 0; x < words.size(); ++x) {
            const PixelWord word = words[x];
            const unsigned index =
                (word == kLightGrey) | (word == kDarkGrey) * 2 | (word == kBlack) * 3;
            others |= (word != kWhite) & (index == 0);
            out[x / kPixelsPerByte] |=
                static_cast<std::uint8_t>(index << (2 * (x % kPixelsPerByte)));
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
