#include "capture/packed_greys.h"

#include <array>
#include <cstring>

#include "capture/grey.h"

namespace capture {
namespace {

constexpr std::size_t kPixelsPerByte = PackedGreys::kPixelsPerByte;

// A byte's four pixels, first pixel in the lowest bits.
std::array<std::array<PixelWord, kPixelsPerByte>, 256> FourPixels() {
    std::array<std::array<PixelWord, kPixelsPerByte>, 256> four{};
    for (std::size_t byte = 0; byte < four.size(); ++byte)
        for (std::size_t pixel = 0; pixel < kPixelsPerByte; ++pixel)
            four[byte][pixel] = kGreyOfIndex[byte >> (2 * pixel) & 3];
    return four;
}

}  // namespace

std::optional<PackedGreys> PackedGreys::Pack(const Picture& picture) {
    PackedGreys packed;
    packed.width_ = picture.Width(), packed.height_ = picture.Height();
    const std::size_t stride = packed.Stride();
    packed.indices_.resize(stride * static_cast<std::size_t>(picture.Height()));
    // A line's indices a byte a pixel first, then four to a byte: both loops
    // without branches, so that the compiler may do many pixels at once.
    std::vector<std::uint8_t> line(stride * kPixelsPerByte, 0);
    std::uint8_t others = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        const auto words = picture.ScanLine(y);
        for (std::size_t x = 0; x < words.size(); ++x) {
            const PixelWord word = words[x];
            const auto index = static_cast<std::uint8_t>((word == kLightGrey) |
                                                         (word == kDarkGrey) * 2 |
                                                         (word == kBlack) * 3);
            others |= (word != kWhite) & (index == 0);
            line[x] = index;
        }
        std::uint8_t* out = packed.indices_.data() + stride * static_cast<std::size_t>(y);
        for (std::size_t byte = 0; byte < stride; ++byte) {
            const std::uint8_t* four = &line[byte * kPixelsPerByte];
            out[byte] = static_cast<std::uint8_t>(four[0] | four[1] << 2 | four[2] << 4 |
                                                  four[3] << 6);
        }
    }
    if (others != 0) return std::nullopt;
    return packed;
}

Picture PackedGreys::Unpack() const {
    static const auto fourPixels = FourPixels();
    Picture picture(width_, height_);
    const std::size_t stride = Stride();
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* in = indices_.data() + stride * static_cast<std::size_t>(y);
        const auto words = picture.ScanLine(y);
        const std::size_t whole = words.size() / kPixelsPerByte;
        for (std::size_t byte = 0; byte < whole; ++byte)
            std::memcpy(&words[byte * kPixelsPerByte], fourPixels[in[byte]].data(),
                        sizeof(PixelWord) * kPixelsPerByte);
        for (std::size_t x = whole * kPixelsPerByte; x < words.size(); ++x)
            words[x] = fourPixels[in[whole]][x % kPixelsPerByte];
    }
    return picture;
}

}  // namespace capture
