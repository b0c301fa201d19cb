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

// The fast paths: tables a byte at a time, and compares four pixels at a time
// where the processor has them.
PlanarRow ToPlanar(PackedRow packed);
PackedRow ToPacked(PlanarRow planar);
PlanarRow EncodeRow(std::span<const PixelWord, kTileSide> pixels);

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
