#pragma once

// How many pixels of a line differ from another line's, and what they weigh
// piece by piece, each piece counting at most lanes::kPieceCap of them.

#include <cstdint>

#include "registration/lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace registration {

struct LineCounts {
    int differ = 0, robust = 0;
    bool operator==(const LineCounts&) const = default;
};

// The lines' planes (a: the later frame's, b: the earlier's, moved) word by
// word; `overlap` keeps the pixels compared, `weights` holds each piece's
// weight in its lane.
struct LineWords {
    const std::uint64_t *aLow, *aHigh, *bLow, *bHigh, *overlap, *weights;
    int words;
};

// The definition, a word at a time.
inline LineCounts CountLinePlain(const LineWords& line) {
    LineCounts counts;
    for (int w = 0; w < line.words; ++w) {
        const std::uint64_t bits =
            ((line.aLow[w] ^ line.bLow[w]) | (line.aHigh[w] ^ line.bHigh[w])) & line.overlap[w];
        counts.differ += lanes::BitCount(bits);
        counts.robust += lanes::CappedSum(bits, line.weights[w]);
    }
    return counts;
}

#if defined(__SSE2__)
namespace sse2 {

inline __m128i Load(const std::uint64_t* words, int w, int count) {
    return w + 1 < count ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + w))
                         : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + w));
}

// The set bits of each 16-bit lane, in that lane.
inline __m128i LaneCounts(__m128i bits) {
    const __m128i m55 = _mm_set1_epi16(0x5555), m33 = _mm_set1_epi16(0x3333),
                  m0F = _mm_set1_epi16(0x0F0F), m00FF = _mm_set1_epi16(0x00FF);
    bits = _mm_sub_epi16(bits, _mm_and_si128(_mm_srli_epi16(bits, 1), m55));
    bits = _mm_add_epi16(_mm_and_si128(bits, m33), _mm_and_si128(_mm_srli_epi16(bits, 2), m33));
    bits = _mm_and_si128(_mm_add_epi16(bits, _mm_srli_epi16(bits, 4)), m0F);
    return _mm_and_si128(_mm_add_epi16(bits, _mm_srli_epi16(bits, 8)), m00FF);
}

inline int Sum32(__m128i sums) {
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
    return _mm_cvtsi128_si32(sums);
}

}  // namespace sse2

// Two words at a time: each piece's count capped by a lane's minimum, and
// weighed by a multiply-add of the lanes.
inline LineCounts CountLine(const LineWords& line) {
    const __m128i cap = _mm_set1_epi16(lanes::kPieceCap), ones = _mm_set1_epi16(1);
    __m128i differ = _mm_setzero_si128(), robust = _mm_setzero_si128();
    for (int w = 0; w < line.words; w += 2) {
        using sse2::Load;
        const __m128i bits = _mm_and_si128(
            _mm_or_si128(
                _mm_xor_si128(Load(line.aLow, w, line.words), Load(line.bLow, w, line.words)),
                _mm_xor_si128(Load(line.aHigh, w, line.words), Load(line.bHigh, w, line.words))),
            Load(line.overlap, w, line.words));
        const __m128i counts = sse2::LaneCounts(bits);
        differ = _mm_add_epi32(differ, _mm_madd_epi16(counts, ones));
        robust = _mm_add_epi32(
            robust, _mm_madd_epi16(_mm_min_epi16(counts, cap), Load(line.weights, w, line.words)));
    }
    return {sse2::Sum32(differ), sse2::Sum32(robust)};
}
#else
inline LineCounts CountLine(const LineWords& line) {
    return CountLinePlain(line);
}
#endif

}  // namespace registration
