/*
 * Packs a frame's two-bit shades into a low and a high bit plane, 64 pixels to a word, and derives
 * from them which lines and pieces change shade. Both ways of making a frame, from shades or from
 * saved planes, start from the private constructor's zeroed storage, fill the planes and then run
 * FindTexture on each line. FindTexture relies on Edges, which reads only the planes, so a line's
 * planes must be complete before it is called.
 */
#include "registration/plane_frame.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace registration {
namespace {

// A line with fewer changes of shade than this is uniform, or nearly.
constexpr int kLeastEdges = 2;

// Bit `bit` of each of eight bytes, gathered into one byte: byte i's is
// bit i. The multiply sets each byte's bit apart, none carrying into
// another's.
std::uint64_t Gathered(std::uint64_t bytes, int bit) {
    // Byte i's bit, at 8i, meets the multiplier's bit 56 - 7i and lands at 56 + i, so the top byte
    // holds all eight in order.
    constexpr std::uint64_t kEachByte = 0x0101010101010101, kGather = 0x0102040810204080;
    return (((bytes >> bit) & kEachByte) * kGather) >> 56;
}

}  // namespace

PlaneFrame::PlaneFrame(int width, int height)
    : width_(width),
      height_(height),
      words_((width + 63) / 64),
      pieces_((width + kPiece - 1) / kPiece),
      low_(static_cast<std::size_t>(kGuardBefore + words_ * height + kGuardAfter)),
      high_(low_.size()),
      textured_(static_cast<std::size_t>(height)),
      texturedPieces_(static_cast<std::size_t>(height * pieces_)) {}

std::size_t PlaneFrame::PlaneWords(int width, int height) {
    return 2 * static_cast<std::size_t>((width + 63) / 64 * height);
}

void PlaneFrame::CopyPlanes(std::span<std::uint64_t> words) const {
    const std::size_t half = words.size() / 2;
    std::copy_n(&low_[Index(0)], half, words.begin());
    std::copy_n(&high_[Index(0)], half, words.begin() + static_cast<std::ptrdiff_t>(half));
}

// `words` must hold exactly PlaneWords(width, height) words: half its length is taken as one
// plane, and a longer span would run into the guard words.
PlaneFrame PlaneFrame::FromPlanes(std::span<const std::uint64_t> words, int width, int height) {
    PlaneFrame frame(width, height);
    const std::size_t half = words.size() / 2;
    std::copy_n(words.begin(), half, &frame.low_[frame.Index(0)]);
    std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(half), half,
                &frame.high_[frame.Index(0)]);
    // The texture flags are not among the saved words, so they are found again.
    for (int y = 0; y < height; ++y) frame.FindTexture(y);
    return frame;
}

PlaneFrame::PlaneFrame(std::span<const std::uint8_t> shades, int width, int height)
    : PlaneFrame(width, height) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = &shades[static_cast<std::size_t>(y * width)];
        int x = 0;
        // As x is a multiple of 8, the eight bits never straddle two words.
        for (; x + 8 <= width; x += 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, line + x, sizeof eight);
            static_assert(std::endian::native == std::endian::little, "pixel x is byte x");
            const std::size_t word = Index(y) + static_cast<std::size_t>(x / 64);
            low_[word] |= Gathered(eight, 0) << (x % 64);
            high_[word] |= Gathered(eight, 1) << (x % 64);
        }
        for (; x < width; ++x) {
            const std::size_t word = Index(y) + static_cast<std::size_t>(x / 64);
            low_[word] |= std::uint64_t{line[x] & 1u} << (x % 64);
            high_[word] |= std::uint64_t{(line[x] >> 1) & 1u} << (x % 64);
        }
        FindTexture(y);
    }
}

std::uint64_t PlaneFrame::Edges(int y, int w) const {
    const std::uint64_t low = Low(y)[w], high = High(y)[w];
    // The word before's last pixel at bit 0; pixel 0 against itself.
    const std::uint64_t lowBefore = w > 0 ? Low(y)[w - 1] >> 63 : low & 1;
    const std::uint64_t highBefore = w > 0 ? High(y)[w - 1] >> 63 : high & 1;
    // Shades 0 0 3 3 0 give low 01100 (pixel 0 rightmost), and 01100 ^ 11000 = 10100: changes at
    // pixels 2 and 4.
    std::uint64_t changes = (low ^ (low << 1 | lowBefore)) | (high ^ (high << 1 | highBefore));
    const int left = width_ - w * 64;
    // The zero bits past the line would otherwise show a false change after a nonzero last pixel.
    if (left < 64) changes &= (std::uint64_t{1} << left) - 1;
    return changes;
}

void PlaneFrame::FindTexture(int y) {
    static_assert(kPiece == 16, "a piece is a 16-bit lane of a word");
    constexpr int kLanes = 64 / kPiece;
    // A lane's first bit looks into the piece before.
    constexpr std::uint64_t kWithinPieces = 0xFFFEFFFEFFFEFFFE;
    int edges = 0;
    for (int w = 0; w < words_; ++w) {
        const std::uint64_t changes = Edges(y, w);
        edges += std::popcount(changes);
        // At width 100 there are 7 pieces, so the second word fills three lanes; a fourth would
        // overwrite the next line's first piece.
        for (int lane = 0; lane < kLanes && w * kLanes + lane < pieces_; ++lane)
            texturedPieces_[static_cast<std::size_t>(y * pieces_ + w * kLanes + lane)] =
                ((changes & kWithinPieces) >> (lane * kPiece) & 0xFFFF) != 0;
    }
    textured_[static_cast<std::size_t>(y)] = edges >= kLeastEdges;
}

void PlaneFrame::Shifted(int y, int dx, std::uint64_t* low, std::uint64_t* high) const {
    for (int w = 0; w < words_; ++w) {
        low[w] = LowFrom(y, w * 64 + dx);
        high[w] = HighFrom(y, w * 64 + dx);
    }
}

}  // namespace registration
