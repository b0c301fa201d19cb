/*
 * Packs a frame's shades into two bit planes, 64 pixels a word with pixel x at bit x % 64, so that
 * lines can be handled a word at a time. The constructor fills a line's planes, then marks whether
 * the line and its 16-pixel pieces have texture.
 */
#include "level/plane_frame.h"

#include <algorithm>

namespace level {
namespace {

// A line with fewer changes of shade than this is uniform, or nearly.
constexpr int kLeastEdges = 2;

}  // namespace

// Sizes round up: a width of 70 takes 2 words and 5 pieces a line.
PlaneFrame::PlaneFrame(std::span<const std::uint8_t> shades, int width, int height)
    : width_(width),
      height_(height),
      words_((width + 63) / 64),
      pieces_((width + kPiece - 1) / kPiece),
      shades_(shades.begin(), shades.end()),
      low_(static_cast<std::size_t>(words_ * height)),
      high_(low_.size()),
      textured_(static_cast<std::size_t>(height)),
      texturedPieces_(static_cast<std::size_t>(height * pieces_)) {
    for (int y = 0; y < height; ++y) {
        int edges = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t shade = Shade(x, y);
            const std::size_t word = Index(y) + static_cast<std::size_t>(x / 64);
            low_[word] |= std::uint64_t{shade & 1u} << (x % 64);
            high_[word] |= std::uint64_t{(shade >> 1) & 1u} << (x % 64);
            edges += x > 0 && shade != Shade(x - 1, y);
        }
        textured_[static_cast<std::size_t>(y)] = edges >= kLeastEdges;
        // Reads the planes, so it must follow the loop that fills this line.
        FindTexturedPieces(y);
    }
}

void PlaneFrame::FindTexturedPieces(int y) {
    static_assert(kPiece == 16, "a piece is a 16-bit lane of a word");
    constexpr int kLanes = 64 / kPiece;
    // Bit x of a word: pixel x differs from pixel x - 1. A lane's first bit
    // looks into the piece before, and is dropped.
    constexpr std::uint64_t kWithinPieces = 0xFFFEFFFEFFFEFFFE;
    for (int w = 0; w < words_; ++w) {
        const int left = width_ - w * 64;
        // A shift by 64 would be undefined, hence the full-word case. At width 70 the second word
        // keeps 6 bits; otherwise the zeros past the edge could pass for a change.
        const std::uint64_t onLine =
            left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
        const std::uint64_t low = Low(y)[w], high = High(y)[w];
        // Shifting left by one lines pixel x - 1 up with pixel x; a difference in either plane
        // counts.
        const std::uint64_t changes =
            ((low ^ (low << 1)) | (high ^ (high << 1))) & kWithinPieces & onLine;
        for (int lane = 0; lane < kLanes && w * kLanes + lane < pieces_; ++lane)
            texturedPieces_[static_cast<std::size_t>(y * pieces_ + w * kLanes + lane)] =
                (changes >> (lane * kPiece) & 0xFFFF) != 0;
    }
}

// Writes words_ words to both low and high, which the caller must provide.
void PlaneFrame::Shifted(int y, int dx, std::uint64_t* low, std::uint64_t* high) const {
    for (int w = 0; w < words_; ++w) {
        low[w] = LowFrom(y, w * 64 + dx);
        high[w] = HighFrom(y, w * 64 + dx);
    }
}

}  // namespace level
