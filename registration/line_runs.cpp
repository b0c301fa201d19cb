#include "registration/line_runs.h"

#include "registration/wide_lanes.h"

namespace registration {

void CountRunPlain(const LineRun& run, LineCounts* out) {
    LineWords line = run.first;
    for (int i = 0; i < run.count; ++i, line.bLow += run.stride, line.bHigh += run.stride)
        out[i] = CountLine(line);
}

int RobustMovedPlain(const LineWords& line, int dx) {
    int robust = 0;
    for (int w = 0; w < line.words; ++w) {
        const std::uint64_t bits = ((line.aLow[w] ^ lanes::MovedWord(line.bLow, w, dx)) |
                                    (line.aHigh[w] ^ lanes::MovedWord(line.bHigh, w, dx))) &
                                   line.overlap[w];
        robust += lanes::CappedSum(bits, line.weights[w]);
    }
    return robust;
}

namespace {

LineWords LineOf(const MovedLines& lines, int y) {
    const auto a = static_cast<std::size_t>(y * lines.words);
    const auto b = static_cast<std::size_t>((y + lines.dy) * lines.words);
    return {lines.aLow + a, lines.aHigh + a,   lines.bLow + b, lines.bHigh + b,
            lines.overlap,  lines.weights + a, lines.words};
}

}  // namespace

int RobustMovedSumPlain(const MovedLines& lines, std::span<const int> ys) {
    int sum = 0;
    for (const int y : ys) sum += RobustMovedPlain(LineOf(lines, y), lines.dx);
    return sum;
}

#if defined(MOSARO_WIDE_LANES)
namespace {

// The first `words` of four words, the rest 0: a line's last words.
__attribute__((target("avx2"))) __m256i Load(const std::uint64_t* at, __m256i mask) {
    return _mm256_maskload_epi64(reinterpret_cast<const long long*>(at), mask);
}

// Each 16-bit lane's set bits, in that lane: a nibble table, then the two
// bytes of a lane added.
__attribute__((target("avx2"))) __m256i LaneCounts(__m256i bits) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
                                           2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i bytes = _mm256_add_epi8(
        _mm256_shuffle_epi8(table, _mm256_and_si256(bits, nibble)),
        _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(bits, 4), nibble)));
    return _mm256_maddubs_epi16(bytes, _mm256_set1_epi8(1));
}

// A line's two sums, differ and robust, each spread over four lanes of the
// word, from the bits that differ.
__attribute__((target("avx2"))) __m256i LineSums(__m256i bits, __m256i weights) {
    const __m256i counts = LaneCounts(bits);
    return _mm256_hadd_epi32(
        _mm256_madd_epi16(counts, _mm256_set1_epi16(1)),
        _mm256_madd_epi16(_mm256_min_epi16(counts, _mm256_set1_epi16(lanes::kPieceCap)), weights));
}

// Line a's words, the overlap and the weights stay in registers over the run.
__attribute__((target("avx2"))) void CountRunShort(const LineRun& run, LineCounts* out) {
    const LineWords& line = run.first;
    const __m256i mask =
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(line.words), _mm256_setr_epi64x(0, 1, 2, 3));
    const __m256i aLow = Load(line.aLow, mask), aHigh = Load(line.aHigh, mask),
                  overlap = Load(line.overlap, mask), weights = Load(line.weights, mask);
    auto sums = [&](int i) __attribute__((target("avx2"))) {
        const std::size_t from = static_cast<std::size_t>(i) * run.stride;
        return LineSums(_mm256_and_si256(
                            _mm256_or_si256(_mm256_xor_si256(aLow, Load(line.bLow + from, mask)),
                                            _mm256_xor_si256(aHigh, Load(line.bHigh + from, mask))),
                            overlap),
                        weights);
    };
    // Two lines at a time: differ and robust of each, in the order of LineCounts.
    static_assert(sizeof(LineCounts) == 2 * sizeof(int));
    int i = 0;
    for (; i + 2 <= run.count; i += 2) {
        const __m256i both = _mm256_hadd_epi32(sums(i), sums(i + 1));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + i),
            _mm_add_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1)));
    }
    if (i < run.count) {
        const __m256i both = _mm256_hadd_epi32(sums(i), sums(i));
        const __m128i half =
            _mm_add_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
        out[i] = {_mm_cvtsi128_si32(half), _mm_extract_epi32(half, 1)};
    }
}

// Four words of b moved by q words and r bits: two unaligned loads, each
// shifted (a shift by 64 gives 0).
__attribute__((target("avx2"))) __m256i Moved(const std::uint64_t* b, int q, int r) {
    const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q));
    const __m256i far = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q + 1));
    return _mm256_or_si256(_mm256_srl_epi64(near, _mm_cvtsi32_si128(r)),
                           _mm256_sll_epi64(far, _mm_cvtsi32_si128(64 - r)));
}

// What lines moved alike share: their words, the first `words` of four, the
// overlap, and how line b is moved.
struct ShortLine {
    __m256i mask, overlap;
    int q, r;  // b moved by q words and r bits
};

__attribute__((target("avx2"))) ShortLine ShortLineOf(int words, const std::uint64_t* overlap,
                                                      int dx) {
    const int q = dx < 0 ? -1 : 0;
    const __m256i mask =
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(words), _mm256_setr_epi64x(0, 1, 2, 3));
    return {mask, Load(overlap, mask), q, dx - 64 * q};
}

// A line's robust count spread over the lanes of a word: line a against
// line b moved, within the overlap (the line's own is not read), each
// piece's capped count times its weight.
__attribute__((target("avx2"))) __m256i RobustLanes(const LineWords& line, const ShortLine& at) {
    const __m256i bits = _mm256_and_si256(
        _mm256_or_si256(_mm256_xor_si256(Load(line.aLow, at.mask), Moved(line.bLow, at.q, at.r)),
                        _mm256_xor_si256(Load(line.aHigh, at.mask), Moved(line.bHigh, at.q, at.r))),
        at.overlap);
    return _mm256_madd_epi16(
        _mm256_min_epi16(LaneCounts(bits), _mm256_set1_epi16(lanes::kPieceCap)),
        Load(line.weights, at.mask));
}

// The sum of a word's eight 32-bit lanes.
__attribute__((target("avx2"))) int SumLanes(__m256i sums) {
    __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0xB1));
    return _mm_cvtsi128_si32(half);
}

__attribute__((target("avx2"))) int RobustMovedShort(const LineWords& line, int dx) {
    return SumLanes(RobustLanes(line, ShortLineOf(line.words, line.overlap, dx)));
}

// The lines' sums in the lanes of one word, added up once at the end.
__attribute__((target("avx2"))) int RobustMovedSumShort(const MovedLines& lines,
                                                        std::span<const int> ys) {
    const ShortLine at = ShortLineOf(lines.words, lines.overlap, lines.dx);
    __m256i sums = _mm256_setzero_si256();
    for (const int y : ys) sums = _mm256_add_epi32(sums, RobustLanes(LineOf(lines, y), at));
    return SumLanes(sums);
}

const bool kWide = WideLanes();

}  // namespace

void CountRun(const LineRun& run, LineCounts* out) {
    if (kWide && run.first.words <= 4)
        CountRunShort(run, out);
    else
        CountRunPlain(run, out);
}
int RobustMoved(const LineWords& line, int dx) {
    return kWide && line.words <= 4 ? RobustMovedShort(line, dx) : RobustMovedPlain(line, dx);
}
int RobustMovedSum(const MovedLines& lines, std::span<const int> ys) {
    return kWide && lines.words <= 4 ? RobustMovedSumShort(lines, ys)
                                     : RobustMovedSumPlain(lines, ys);
}
#else
void CountRun(const LineRun& run, LineCounts* out) {
    CountRunPlain(run, out);
}

int RobustMoved(const LineWords& line, int dx) {
    return RobustMovedPlain(line, dx);
}

int RobustMovedSum(const MovedLines& lines, std::span<const int> ys) {
    return RobustMovedSumPlain(lines, ys);
}
#endif

}  // namespace registration
