#pragma once

// The one codec of a tile row: 8 pixels as 2-bit colour indices (0 white to
// 3 black), in the two forms that Mosaro keeps them in.
//
// - Packed: a 16-bit word, 2 bits a pixel, the first pixel in the highest bits.
//   Pictures in the greys are packed this way, and grid finding reads it.
// - Planar: the tile formats' two bytes, the low bit of each pixel's index in
//   the first, the high bit in the second, the first pixel in bit 7 of each.
//
// The Plain functions are the definitions, a pixel at a time; the others are
// the fast paths the programs use, and tests hold each equal to its plain twin.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "capture/grey.h"
#include "capture/mode.h"
#include "capture/picture.h"

namespace capture {

using PackedRow = std::uint16_t;
inline constexpr int kBitsPerPixel = 2;

struct PlanarRow {
    std::byte low{}, high{};
    bool operator==(const PlanarRow&) const = default;
};

// Where the pixel of this column sits in a packed row.
constexpr int PackedShift(int column) {
    return kBitsPerPixel * (kTileSide - 1 - column);
}
constexpr int PackedIndex(PackedRow row, int column) {
    return row >> PackedShift(column) & 3;
}

// The colour index of the column's pixel in a planar row.
constexpr int PlanarIndex(PlanarRow row, int column) {
    const int bit = kTileSide - 1 - column;
    return (std::to_integer<int>(row.low) >> bit & 1) | (std::to_integer<int>(row.high) >> bit & 1)
                                                            << 1;
}
// ORs the column's index into a planar row; never clears a bit.
constexpr void PutPlanarIndex(PlanarRow& row, int column, int index) {
    const std::byte mask = std::byte{0x80} >> column;
    if (index & 1) row.low |= mask;
    if (index & 2) row.high |= mask;
}

constexpr PlanarRow ToPlanarPlain(PackedRow packed) {
    PlanarRow row;
    for (int column = 0; column < kTileSide; ++column)
        PutPlanarIndex(row, column, PackedIndex(packed, column));
    return row;
}
constexpr PackedRow ToPackedPlain(PlanarRow planar) {
    unsigned packed = 0;
    for (int column = 0; column < kTileSide; ++column)
        packed |= static_cast<unsigned>(PlanarIndex(planar, column)) << PackedShift(column);
    return static_cast<PackedRow>(packed);
}
// The pixels' indices, a pixel word at a time: other colours count as white.
inline PlanarRow EncodeRowPlain(std::span<const PixelWord, kTileSide> pixels) {
    PlanarRow row;
    for (int column = 0; column < kTileSide; ++column)
        PutPlanarIndex(row, column, ColourIndex(pixels[static_cast<std::size_t>(column)]));
    return row;
}

// The fast paths, inline for the loops that call them for every row: tables
// a byte at a time, and compares four pixels at a time where the processor
// has them.
namespace tile_row_tables {

// The planar form of every packed half-row of four pixels, as the low plane's
// four bits (low nibble) and the high plane's (high nibble).
inline constexpr std::array<std::uint8_t, 256> kPlanesOfFour = [] {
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
inline constexpr std::array<std::uint16_t, 256> kSpreadPlane = [] {
    std::array<std::uint16_t, 256> spread{};
    for (unsigned plane = 0; plane < spread.size(); ++plane)
        spread[plane] = ToPackedPlain({std::byte(plane), std::byte{0}});
    return spread;
}();

inline constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value)
        for (int bit = 0; bit < 8; ++bit)
            if (value >> bit & 1) table[value] |= static_cast<std::uint8_t>(0x80 >> bit);
    return table;
}();

}  // namespace tile_row_tables

inline PlanarRow ToPlanar(PackedRow packed) {
    using tile_row_tables::kPlanesOfFour;
    const std::uint8_t left = kPlanesOfFour[packed >> 8], right = kPlanesOfFour[packed & 0xFF];
    return {std::byte(static_cast<std::uint8_t>((left & 0xF) << 4 | (right & 0xF))),
            std::byte(static_cast<std::uint8_t>((left & 0xF0) | right >> 4))};
}

inline PackedRow ToPacked(PlanarRow planar) {
    using tile_row_tables::kSpreadPlane;
    return static_cast<PackedRow>(kSpreadPlane[std::to_integer<std::size_t>(planar.low)] |
                                  kSpreadPlane[std::to_integer<std::size_t>(planar.high)] << 1);
}

#if defined(__SSE2__)
// One bit a pixel, pixel 0 in bit 0, for the pixels of `half` equal to `grey`.
inline int Matches(__m128i half, PixelWord grey) {
    const __m128i equal = _mm_cmpeq_epi32(half, _mm_set1_epi32(static_cast<int>(grey)));
    return _mm_movemask_ps(_mm_castsi128_ps(equal));
}

// Four compares at a time: the plain loop costs more than decoding a small
// PNG's pixels.
inline PlanarRow EncodeRow(std::span<const PixelWord, kTileSide> pixels) {
    using tile_row_tables::kReversedBits;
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
inline PlanarRow EncodeRow(std::span<const PixelWord, kTileSide> pixels) {
    return EncodeRowPlain(pixels);
}
#endif

// Four packed rows, one above the other, read as one 64-bit word, the first
// row in the lowest 16 bits (picture.h). Tile keys are built from such words,
// from a picture's rows and from the tile set's planar tiles alike: both read
// them through here, so that they build the same keys.
inline std::uint64_t FourRows(const PackedRow* rows) {
    std::uint64_t word;
    std::memcpy(&word, rows, sizeof word);
    return word;
}

}  // namespace capture
