/*
 * Adds one line of a frame's pixels to running tallies: a count per shade at each map position,
 * and the lowest frame number seen there. VoteLine takes whole groups of sixteen pixels through
 * the AVX2 helpers where the build and the processor allow, then hands the remainder to
 * VoteLinePlain; otherwise VoteLinePlain does it all. Both paths must leave the same tallies, so
 * counts saturate in both.
 */
#include "registration/line_votes.h"

#include <algorithm>

#include "registration/wide_lanes.h"

namespace registration {

void VoteLinePlain(const PlaneFrame& frame, int y, int x, int end, const LineVotes& at,
                   std::uint32_t t) {
    // The outer loop stops at each 64-pixel word, where the shifted planes run out: x = 60 with
    // end = 70 goes as 60 to 63, then 64 to 69, while i runs on from 0 to 9.
    for (std::size_t i = 0; x < end;) {
        const int word = x / 64, stop = std::min(end, (word + 1) * 64);
        std::uint64_t low = frame.Low(y)[word] >> (x % 64), high = frame.High(y)[word] >> (x % 64);
        for (; x < stop; ++x, ++i, low >>= 1, high >>= 1) {
            std::uint16_t& count = at.counts[(low & 1) | (high & 1) << 1][i];
            count = static_cast<std::uint16_t>(count + (count != UINT16_MAX));
            at.seen[i] = std::min(at.seen[i], t);
        }
    }
}

#if defined(MOSARO_WIDE_LANES)
namespace {

// Each of 16 lanes as 0xFFFF where its bit of `bits` is set.
__attribute__((target("avx2"))) __m256i LaneMask(std::uint64_t bits) {
    const __m256i each = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096,
                                           8192, 16384, -32768);
    return _mm256_cmpeq_epi16(
        _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(bits & 0xFFFF)), each), each);
}

__attribute__((target("avx2"))) void AddVotes(std::uint16_t* counts, __m256i shown) {
    __m256i* at = reinterpret_cast<__m256i*>(counts);
    _mm256_storeu_si256(at, _mm256_adds_epu16(_mm256_loadu_si256(at),
                                              _mm256_and_si256(shown, _mm256_set1_epi16(1))));
}

__attribute__((target("avx2"))) void LowerSeen(std::uint32_t* seen, __m256i t) {
    __m256i* at = reinterpret_cast<__m256i*>(seen);
    _mm256_storeu_si256(at, _mm256_min_epu32(_mm256_loadu_si256(at), t));
}

// The line's first pixels, sixteen at a time; how many.
__attribute__((target("avx2"))) int VoteSixteens(const PlaneFrame& frame, int y, int x, int end,
                                                 const LineVotes& at, std::uint32_t t) {
    const __m256i frameT = _mm256_set1_epi32(static_cast<int>(t));
    int i = 0;
    for (; x + i + 16 <= end; i += 16) {
        const __m256i low = LaneMask(frame.LowFrom(y, x + i)),
                      high = LaneMask(frame.HighFrom(y, x + i));
        // andnot inverts its first operand: shade 0 has neither bit, 1 the low bit alone, 2 the
        // high bit alone, the same index the plain loop builds.
        AddVotes(at.counts[0] + i,
                 _mm256_andnot_si256(_mm256_or_si256(low, high), _mm256_set1_epi16(-1)));
        AddVotes(at.counts[1] + i, _mm256_andnot_si256(high, low));
        AddVotes(at.counts[2] + i, _mm256_andnot_si256(low, high));
        AddVotes(at.counts[3] + i, _mm256_and_si256(low, high));
        LowerSeen(at.seen + i, frameT);
        LowerSeen(at.seen + i + 8, frameT);
    }
    return i;
}

const bool kWide = WideLanes();

}  // namespace

void VoteLine(const PlaneFrame& frame, int y, int x, int end, const LineVotes& at,
              std::uint32_t t) {
    // With x = 5 and end = 40, two groups cover 5 to 36 and done is 32; the plain loop takes 37 to
    // 39, with the counts and seen moved on by 32 to match.
    const int done = kWide ? VoteSixteens(frame, y, x, end, at, t) : 0;
    const auto i = static_cast<std::size_t>(done);
    VoteLinePlain(
        frame, y, x + done, end,
        {{at.counts[0] + i, at.counts[1] + i, at.counts[2] + i, at.counts[3] + i}, at.seen + i}, t);
}
#else
void VoteLine(const PlaneFrame& frame, int y, int x, int end, const LineVotes& at,
              std::uint32_t t) {
    VoteLinePlain(frame, y, x, end, at, t);
}
#endif

}  // namespace registration
