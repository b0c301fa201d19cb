#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace registration {

// A frame's shades (0 to 3 a pixel, row by row) as two bit planes a line, so
// that a line is compared with another, shifted, a word at a time.
class PlaneFrame {
public:
    // Lines are weighed in pieces of this many pixels, four to a word.
    static constexpr int kPiece = 16;
    // The planes hold this many words before the first line and after the
    // last, so that a line moved by less than 64 pixels can be read four
    // words at a time past its ends (what lies there is masked off).
    static constexpr int kGuardBefore = 1, kGuardAfter = 4;

    PlaneFrame(std::span<const std::uint8_t> shades, int width, int height);

    // The frame's planes as words, to be kept elsewhere (a file) and made
    // into the same frame again: PlaneWords() words, low lines then high.
    static std::size_t PlaneWords(int width, int height);
    void CopyPlanes(std::span<std::uint64_t> words) const;
    static PlaneFrame FromPlanes(std::span<const std::uint64_t> words, int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Words() const { return words_; }
    std::uint8_t Shade(int x, int y) const {
        const std::size_t word = Index(y) + static_cast<std::size_t>(x / 64);
        return static_cast<std::uint8_t>((low_[word] >> (x % 64) & 1) |
                                         (high_[word] >> (x % 64) & 1) << 1);
    }
    // Whether line y shows anything a motion can be read from: a uniform line
    // fits every shift.
    bool Textured(int y) const { return textured_[static_cast<std::size_t>(y)]; }
    int Pieces() const { return pieces_; }
    // Whether piece `piece` of line y changes shade within.
    bool PieceTextured(int y, int piece) const {
        return texturedPieces_[static_cast<std::size_t>(y * pieces_ + piece)];
    }

    // Line y's planes with bit x holding pixel x + dx (0 beyond the line).
    void Shifted(int y, int dx, std::uint64_t* low, std::uint64_t* high) const;
    const std::uint64_t* Low(int y) const { return &low_[Index(y)]; }
    const std::uint64_t* High(int y) const { return &high_[Index(y)]; }
    // Bits `from` onwards of line y's planes, as a word: bit i is pixel
    // from + i (0 beyond the line).
    std::uint64_t LowFrom(int y, int from) const { return WordAt(Low(y), from); }
    std::uint64_t HighFrom(int y, int from) const { return WordAt(High(y), from); }
    // The pixels of word w of line y whose shade differs from the pixel's
    // before it on the line: bit i for pixel 64 w + i (pixel 0 has none
    // before it, and none lie past the line).
    std::uint64_t Edges(int y, int w) const;
    // The pixels of word w of line y that differ from line `from` of
    // `before` moved by dx: bit i compares pixel 64 w + i with its pixel
    // 64 w + i + dx (0 beyond its line).
    std::uint64_t DifferFrom(const PlaneFrame& before, int y, int from, int dx, int w) const {
        const int at = w * 64 + dx;
        return (Low(y)[w] ^ before.LowFrom(from, at)) | (High(y)[w] ^ before.HighFrom(from, at));
    }

private:
    PlaneFrame(int width, int height);
    std::uint64_t WordAt(const std::uint64_t* words, int from) const {
        if (from <= -64 || from >= words_ * 64) return 0;
        if (from < 0) return words[0] << -from;
        const int word = from / 64, bit = from % 64;
        std::uint64_t value = words[word] >> bit;
        if (bit != 0 && word + 1 < words_) value |= words[word + 1] << (64 - bit);
        return value;
    }
    // Whether line y and each of its pieces change shade, from its planes.
    void FindTexture(int y);
    std::size_t Index(int y) const { return static_cast<std::size_t>(kGuardBefore + y * words_); }

    int width_, height_, words_, pieces_;
    std::vector<std::uint64_t> low_, high_;
    std::vector<bool> textured_;
    std::vector<std::uint8_t> texturedPieces_;  // a line's pieces, line by line
};

}  // namespace registration
