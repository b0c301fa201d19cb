#include "capture/packed_greys.h"

#include "capture/grey.h"

namespace capture {

std::optional<PackedGreys> PackedGreys::Pack(const Picture& picture) {
    PackedGreys packed;
    packed.width_ = picture.Width(), packed.height_ = picture.Height();
    const std::size_t pixels = static_cast<std::size_t>(picture.Width()) * picture.Height();
    packed.indices_.assign((pixels + kPixelsPerByte - 1) / kPixelsPerByte, 0);
    std::size_t at = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (const PixelWord pixel : picture.ScanLine(y)) {
            if (!IsGrey(pixel)) return std::nullopt;
            packed.indices_[at / kPixelsPerByte] |=
                static_cast<std::uint8_t>(ColourIndex(pixel) << (2 * (at % kPixelsPerByte)));
            ++at;
        }
    return packed;
}

Picture PackedGreys::Unpack() const {
    Picture picture(width_, height_);
    std::size_t at = 0;
    for (int y = 0; y < height_; ++y)
        for (PixelWord& pixel : picture.ScanLine(y)) {
            pixel = kGreyOfIndex[indices_[at / kPixelsPerByte] >> (2 * (at % kPixelsPerByte)) & 3];
            ++at;
        }
    return picture;
}

}  // namespace capture
