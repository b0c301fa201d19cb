#include "capture/encoder.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "capture/grey.h"
#include "capture/picture_size.h"

namespace capture {
namespace {

#if defined(__SSE2__)
// One bit a pixel, pixel 0 in bit 0, for the pixels of `half` equal to `grey`.
int Matches(__m128i half, PixelWord grey) {
    const __m128i equal = _mm_cmpeq_epi32(half, _mm_set1_epi32(static_cast<int>(grey)));
    return _mm_movemask_ps(_mm_castsi128_ps(equal));
}

constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value)
        for (int bit = 0; bit < 8; ++bit)
            if (value >> bit & 1) table[value] |= static_cast<std::uint8_t>(0x80 >> bit);
    return table;
}();

// The same bits as PutPixelBits for eight pixels, four compares at a time:
// the scalar loop costs more than decoding a small PNG's pixels.
void EncodeRow(std::span<const PixelWord> pixels, std::byte& low, std::byte& high) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data()));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data() + 4));
    const auto both = [&](PixelWord grey) {
        return Matches(left, grey) | Matches(right, grey) << 4;
    };
    const int black = both(kBlack);
    low = std::byte{kReversedBits[static_cast<std::size_t>(both(kLightGrey) | black)]};
    high = std::byte{kReversedBits[static_cast<std::size_t>(both(kDarkGrey) | black)]};
}
#else
void EncodeRow(std::span<const PixelWord> pixels, std::byte& low, std::byte& high) {
    low = high = std::byte{};
    for (int column = 0; column < kTileSide; ++column)
        PutPixelBits(pixels[static_cast<std::size_t>(column)], low, high, column);
}
#endif

// Emits one tile whose top-left pixel is (left, top); returns the position after it.
std::size_t EncodeTile(const Picture& picture, int left, int top, std::span<std::byte> out,
                       std::size_t at) {
    for (int row = 0; row < kTileSide; ++row, at += 2)
        EncodeRow(picture.ScanLine(top + row).subspan(static_cast<std::size_t>(left), kTileSide),
                  out[at], out[at + 1]);
    return at;
}

}  // namespace

void PutPixelBits(PixelWord word, std::byte& low, std::byte& high, int column) {
    const int index = ColourIndex(word);
    const std::byte mask = std::byte{0x80} >> column;
    if (index & 1) low |= mask;
    if (index & 2) high |= mask;
}

void EncodeBlock(const Picture& picture, int left, int top,
                 std::span<std::byte, kBlockBytes> block) {
    std::size_t at = 0;
    for (const int ty : {top, top + kTileSide})
        for (const int tx : {left, left + kTileSide}) at = EncodeTile(picture, tx, ty, block, at);
}

namespace {

// The blocks of the mode's width and height whose grid starts at left, top.
std::vector<std::byte> EncodeFrom(const Picture& picture, CaptureMode mode, int left, int top) {
    // The crop has made sure of the size; this keeps any other caller in bounds.
    RequireSize(picture, {left + mode.width, top + mode.height});
    std::vector<std::byte> capture(mode.byteSize);
    auto next = std::span(capture).begin();
    for (int y0 = top; y0 < top + mode.height; y0 += kBlockSide)
        for (int x0 = left; x0 < left + mode.width; x0 += kBlockSide, next += kBlockBytes)
            EncodeBlock(picture, x0, y0, std::span<std::byte, kBlockBytes>(next, kBlockBytes));
    return capture;
}

}  // namespace

std::vector<std::byte> EncodeCapture(const Picture& display, CaptureMode mode) {
    return EncodeFrom(display, mode, 0, 0);
}

std::vector<std::byte> EncodeGrid(const Picture& display, CaptureMode mode) {
    return EncodeFrom(display, mode, mode.margin, mode.top);
}

}  // namespace capture
