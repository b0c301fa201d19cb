#pragma once

// Lines are weighed in pieces of 16 pixels, four to a 64-bit word of a
// plane: each piece is a 16-bit lane, and a lane's sums stay far below 2^16.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "registration/plane_frame.h"

namespace registration::lanes {

inline constexpr int kLanes = 64 / PlaneFrame::kPiece;
static_assert(PlaneFrame::kPiece == 16, "a piece is a 16-bit lane of a word");
inline constexpr std::uint64_t kLaneLow = 0x0001000100010001, kLaneHigh = 0x8000800080008000;
// A piece counts at most this many of its differing pixels.
inline constexpr int kPieceCap = 2;

// The set bits of a word, counted without a library call (the build targets
// processors that may lack a popcount instruction).
constexpr int BitCount(std::uint64_t bits) {
    bits = bits - ((bits >> 1) & 0x5555555555555555);
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((bits * 0x0101010101010101) >> 56);
}

// Each lane as 0xFFFF where it holds a set bit, else 0.
constexpr std::uint64_t NonZeroLanes(std::uint64_t bits) {
    const std::uint64_t top = (bits | ((bits & ~kLaneHigh) + ~kLaneHigh)) & kLaneHigh;
    return (top >> 15) * 0xFFFF;
}

// Each lane less its lowest set bit: lane by lane x & (x - 1), no borrow
// crossing into the next lane.
constexpr std::uint64_t WithoutLowestBit(std::uint64_t bits) {
    return bits & (((bits | kLaneHigh) - kLaneLow) ^ (~bits & kLaneHigh));
}

static_assert(kPieceCap == 2, "CappedSum caps a piece's count at two");
// The sum over lanes of weight * min(set bits, kPieceCap), the weights one
// to a lane.
constexpr int CappedSum(std::uint64_t bits, std::uint64_t weights) {
    const std::uint64_t capped =
        (weights & NonZeroLanes(bits)) + (weights & NonZeroLanes(WithoutLowestBit(bits)));
    return static_cast<int>((capped * kLaneLow) >> 48);
}

// Word w of a line's plane moved by dx, |dx| < 64: bit i holds the line's
// bit 64 w + i + dx, read past the line's ends into the words beside it (a
// frame's planes keep guard words there; an overlap masks off what lies
// past the line).
constexpr std::uint64_t MovedWord(const std::uint64_t* line, int w, int dx) {
    const int q = dx < 0 ? -1 : 0, r = dx - 64 * q;
    return r == 0 ? line[w + q] : line[w + q] >> r | line[w + q + 1] << (64 - r);
}

// Words 0 to count - 1 of `words` moved by dx, as MovedWord moves each: lines
// one after another move as one, each reading into the next past its end.
inline void MoveWords(const std::uint64_t* words, std::size_t count, int dx, std::uint64_t* out) {
    const int q = dx < 0 ? -1 : 0, r = dx - 64 * q;
    words += q;
    if (r == 0) {
        std::copy_n(words, count, out);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = words[i] >> r | words[i + 1] << (64 - r);
}

// The bits of pixels 0 to width - 1 of word w that still have a pixel after
// moving by dx.
constexpr std::uint64_t OverlapBits(int width, int w, int dx) {
    const int first = (dx < 0 ? -dx : 0) - w * 64, end = (dx > 0 ? width - dx : width) - w * 64;
    auto below = [](int bit) {
        return bit <= 0    ? std::uint64_t{0}
               : bit >= 64 ? ~std::uint64_t{0}
                           : (std::uint64_t{1} << bit) - 1;
    };
    return below(end) & ~below(first);
}

}  // namespace registration::lanes
