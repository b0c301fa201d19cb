/*
 * Splits each pixel's 2-bit shade into a low and a high bit plane, 64 pixels a word, so that a
 * line can be read at a sideways offset by shifting words. The constructor fills the planes and
 * the per-line texture flags; the other methods only read.
 */
#include "level/plane_frame.h"

#include <algorithm>

namespace level {
namespace {

// A line with fewer changes of shade than this is uniform, or nearly.
constexpr int kLeastEdges = 2;

// Bits `from` onwards of a line's words, as a word: bit i is bit from + i.
std::uint64_t WordAt(const std::uint64_t* words, int count, int from) {
    // Also keeps the shifts below under 64 bits, since wider ones are undefined.
    if (from <= -64 || from >= count * 64) return 0;
    if (from < 0) return words[0] << -from;
    const int word = from / 64, bit = from % 64;
    std::uint64_t value = words[word] >> bit;
    // From 70, word 1 gives its upper 58 bits and word 2 the top 6; at bit 0 the shift would be
    // 64.
    if (bit != 0 && word + 1 < count) value |= words[word + 1] << (64 - bit);
    return value;
}

}  // namespace

PlaneFrame::PlaneFrame(std::span<const std::uint8_t> shades, int width, int height)
    : width_(width),
      height_(height),
      words_((width + 63) / 64),
      shades_(shades.begin(), shades.end()),
      low_(static_cast<std::size_t>(words_ * height)),
      high_(low_.size()),
      textured_(static_cast<std::size_t>(height)) {
    for (int y = 0; y < height; ++y) {
        int edges = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t shade = Shade(x, y);
            const std::size_t word = Index(y) + static_cast<std::size_t>(x / 64);
            low_[word] |= std::uint64_t{shade & 1u} << (x % 64);
            high_[word] |= std::uint64_t{(shade >> 1) & 1u} << (x % 64);
            edges += x > 0 && shade != Shade(x - 1, y);
        }
        // One step between two flat shades is not enough here, though it is for PieceTextured.
        textured_[static_cast<std::size_t>(y)] = edges >= kLeastEdges;
    }
}

bool PlaneFrame::PieceTextured(int y, int piece, int pieceWidth) const {
    const int end = std::min(width_, (piece + 1) * pieceWidth);
    // A change on the border between two pieces counts for neither.
    for (int x = piece * pieceWidth + 1; x < end; ++x)
        if (Shade(x, y) != Shade(x - 1, y)) return true;
    return false;
}

// Both outputs need room for Words() words.
void PlaneFrame::Shifted(int y, int dx, std::uint64_t* low, std::uint64_t* high) const {
    for (int w = 0; w < words_; ++w) {
        low[w] = WordAt(Low(y), words_, w * 64 + dx);
        high[w] = WordAt(High(y), words_, w * 64 + dx);
    }
}

}  // namespace level
