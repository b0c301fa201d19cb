#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "capture/picture.h"
#include "capture/tile_row.h"

namespace capture {

// A picture in the four exact greys at 2 bits a pixel: a sixteenth of its
// size, for pictures that wait in memory, and the form that finding a grid
// reads. Eight pixels make a word, a packed tile row; the words of
// each column of 8 pixels lie one above the other.
class PackedGreys {
public:
    using Word = PackedRow;
    static constexpr int kPixelsPerWord = kTileSide;

    // A pixel that is not one of the greys is read as white, and the picture
    // is then not AllGrey.
    explicit PackedGreys(const Picture& picture);
    // The picture of these grey indices (0 white to 3 black, row by row),
    // AllGrey: a picture's grey indices known already are packed without
    // reading its pixels again.
    PackedGreys(std::span<const std::uint8_t> indices, int width, int height);
    bool AllGrey() const { return allGrey_; }
    // The picture again, when AllGrey.
    Picture Unpack() const;
    std::size_t Bytes() const { return words_.size() * sizeof(Word); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The words of the pixels from column kPixelsPerWord * column on, top to
    // bottom; those beyond the right edge are white.
    std::span<const Word> Column(int column) const {
        return std::span(words_).subspan(static_cast<std::size_t>(column) * Rows(), Rows());
    }

private:
    std::size_t Rows() const { return static_cast<std::size_t>(height_); }
    int width_ = 0, height_ = 0;
    bool allGrey_ = true;
    std::vector<Word> words_;
};

}  // namespace capture
