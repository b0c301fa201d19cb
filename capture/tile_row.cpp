#include "capture/tile_row.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace capture {
namespace {

// The planar form of every packed half-row of four pixels, as the low plane's
// four bits (low nibble) and the high plane's (high nibble).
constexpr std::array<std::uint8_t, 256> kPlanesOfFour = [] {
    std::array<std::uint8_t, 256> planes{};
    for (unsigned four = 0; four < planes.size(); ++four) {
        // The four pixels as the last four of a packed row.
        const PlanarRow row = ToPlanarPlain(static_cast<PackedRow>(four));
        planes[four] = static_cast<std::uint8_t>(std::to_integer<unsigned>(row.high) << 4 |
                                                 (std::to_integer<unsigned>(row.low) & 0xF));
    }
    return planes;
}();

// A plane's byte spread to the low bits of a packed row's eight indices.
constexpr std::array<std::uint16_t, 256> kSpreadPlane = [] {
    std::array<std::uint16_t, 256> spread{};
    for (unsigned plane = 0; plane < spread.size(); ++plane)
        spread[plane] = ToPackedPlain({std::byte(plane), std::byte{0}});
    return spread;
}();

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
#endif

}  // namespace

PlanarRow ToPlanar(PackedRow packed) {
    const std::uint8_t left = kPlanesOfFour[packed >> 8], right = kPlanesOfFour[packed & 0xFF];
    return {std::byte(static_cast<std::uint8_t>((left & 0xF) << 4 | (right & 0xF))),
            std::byte(static_cast<std::uint8_t>((left & 0xF0) | right >> 4))};
}

PackedRow ToPacked(PlanarRow planar) {
    return static_cast<PackedRow>(kSpreadPlane[std::to_integer<std::size_t>(planar.low)] |
                                  kSpreadPlane[std::to_integer<std::size_t>(planar.high)] << 1);
}

#if defined(__SSE2__)
// Four compares at a time: the plain loop costs more than decoding a small
// PNG's pixels.
PlanarRow EncodeRow(std::span<const PixelWord, kTileSide> pixels) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data()));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data() + 4));
    const auto both = [&](PixelWord grey) {
        return Matches(left, grey) | Matches(right, grey) << 4;
    };
    const int black = both(kBlack);
    return {std::byte{kReversedBits[static_cast<std::size_t>(both(kLightGrey) | black)]},
            std::byte{kReversedBits[static_cast<std::size_t>(both(kDarkGrey) | black)]}};
}
#else
PlanarRow EncodeRow(std::span<const PixelWord, kTileSide> pixels) {
    return EncodeRowPlain(pixels);
}
#endif

}  // namespace capture
