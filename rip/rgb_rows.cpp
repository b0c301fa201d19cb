#include "rip/rgb_rows.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace rip {

// Pixel words from RGB bytes, a word load a pixel.
void ToWordsOneByOne(const unsigned char* from, std::span<capture::PixelWord> to) {
    for (capture::PixelWord& pixel : to) {
        std::uint32_t bytes;  // red, green, blue, and the next pixel's red
        std::memcpy(&bytes, from, sizeof bytes);
        pixel = (bytes & 0xFF) << 16 | (bytes & 0xFF00) | (bytes >> 16 & 0xFF);
        from += kRgbBytes;
    }
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels a shuffle: blue, green, red and a zero byte of each, in the
// order of a pixel word in memory.
__attribute__((target("ssse3"))) void ToWordsByShuffle(const unsigned char* from,
                                                       std::span<capture::PixelWord> to) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    std::size_t x = 0;
    for (; x + 4 <= to.size(); x += 4, from += 4 * kRgbBytes) {
        const __m128i rgb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to.data() + x), _mm_shuffle_epi8(rgb, order));
    }
    ToWordsOneByOne(from, to.subspan(x));
}
#endif

}  // namespace

void ToWords(const unsigned char* from, std::span<capture::PixelWord> to) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) return ToWordsByShuffle(from, to);
#endif
    ToWordsOneByOne(from, to);
}

}  // namespace rip
