#include "capture/packed_greys.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "capture/grey.h"

namespace capture {
namespace {

using Word = PackedGreys::Word;
constexpr int kPixelsPerWord = PackedGreys::kPixelsPerWord;
constexpr std::size_t kPixelsPerByte = 4;

// What the packing relies on: a grey's 24 bits are one 2-bit pattern over and
// over, the inverse of its index.
static_assert([] {
    for (std::size_t index = 0; index < kGreyOfIndex.size(); ++index) {
        const PixelWord grey = kGreyOfIndex[index];
        if ((~grey & 3) != index || NotGreyBits(grey) != 0) return false;
    }
    return true;
}());

int WordColumns(int width) {
    return (width + kPixelsPerWord - 1) / kPixelsPerWord;
}

// A byte's four pixels, first pixel in the highest bits.
std::array<std::array<PixelWord, kPixelsPerByte>, 256> FourPixels() {
    std::array<std::array<PixelWord, kPixelsPerByte>, 256> four{};
    for (std::size_t byte = 0; byte < four.size(); ++byte)
        for (std::size_t pixel = 0; pixel < kPixelsPerByte; ++pixel)
            // The byte as the last four pixels of a packed row.
            four[byte][pixel] = kGreyOfIndex[static_cast<std::size_t>(PackedIndex(
                static_cast<PackedRow>(byte), static_cast<int>(kPixelsPerByte + pixel)))];
    return four;
}

// Eight indices, a byte each, as a packed row, the first highest: the
// bytes turned about, then pairs of fields joined, and pairs of those.
Word PackEight(const std::uint8_t* indices) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, indices, sizeof bytes);
    static_assert(std::endian::native == std::endian::little, "index i is byte i");
    std::uint64_t fields = __builtin_bswap64(bytes) & 0x0303030303030303;
    fields = (fields | fields >> 6) & 0x000F000F000F000F;
    fields = (fields | fields >> 12) & 0x000000FF000000FF;
    return static_cast<Word>((fields | fields >> 24) & 0xFFFF);
}

}  // namespace

PackedGreys::PackedGreys(const Picture& picture)
    : width_(picture.Width()),
      height_(picture.Height()),
      words_(static_cast<std::size_t>(WordColumns(width_)) * Rows()) {
    const auto columns = static_cast<std::size_t>(WordColumns(width_));
    // A line's indices a 32-bit word a pixel first, padded with white, then
    // eight to a word: both loops without branches, so that the compiler may
    // do many pixels at once. A pixel is a grey when its bits repeat as the
    // greys' do (above).
    std::vector<std::uint32_t> line(columns * kPixelsPerWord, 0);
    std::uint32_t others = 0;
    for (int y = 0; y < height_; ++y) {
        const auto pixels = picture.ScanLine(y);
        for (std::size_t x = 0; x < pixels.size(); ++x) {
            const PixelWord pixel = pixels[x];
            const std::uint32_t other = NotGreyBits(pixel);
            others |= other;
            line[x] = other == 0 ? static_cast<std::uint32_t>(IndexOfGrey(pixel)) : 0;
        }
        for (std::size_t column = 0; column < columns; ++column) {
            const std::uint32_t* eight = &line[column * kPixelsPerWord];
            std::uint32_t word = 0;
            for (int pixel = 0; pixel < kPixelsPerWord; ++pixel)
                word |= eight[pixel] << PackedShift(pixel);
            words_[column * Rows() + static_cast<std::size_t>(y)] = static_cast<Word>(word);
        }
    }
    allGrey_ = others == 0;
}

PackedGreys::PackedGreys(std::span<const std::uint8_t> indices, int width, int height)
    : width_(width),
      height_(height),
      words_(static_cast<std::size_t>(WordColumns(width_)) * Rows()) {
    const int columns = WordColumns(width_);
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* line = &indices[static_cast<std::size_t>(y * width_)];
        for (int column = 0; column < columns; ++column) {
            const int first = column * kPixelsPerWord;
            const int count = std::min(kPixelsPerWord, width_ - first);
            Word word = 0;  // white beyond the right edge
            if (count == kPixelsPerWord) {
                word = PackEight(line + first);
            } else {
                std::uint32_t some = 0;
                for (int pixel = 0; pixel < count; ++pixel)
                    some |= std::uint32_t{line[first + pixel] & 3u} << PackedShift(pixel);
                word = static_cast<Word>(some);
            }
            words_[static_cast<std::size_t>(column) * Rows() + static_cast<std::size_t>(y)] = word;
        }
    }
}

Picture PackedGreys::Unpack() const {
    static const auto fourPixels = FourPixels();
    Picture picture(width_, height_);
    const int whole = width_ / kPixelsPerWord;
    const int left = width_ % kPixelsPerWord;  // pixels of a last column cut short
    for (int y = 0; y < height_; ++y) {
        PixelWord* pixels = picture.ScanLine(y).data();
        for (int column = 0; column < whole; ++column, pixels += kPixelsPerWord) {
            const Word word = Column(column)[static_cast<std::size_t>(y)];
            std::memcpy(pixels, fourPixels[word >> 8].data(), sizeof(PixelWord) * 4);
            std::memcpy(pixels + 4, fourPixels[word & 0xFF].data(), sizeof(PixelWord) * 4);
        }
        if (left == 0) continue;
        const Word word = Column(whole)[static_cast<std::size_t>(y)];
        for (int pixel = 0; pixel < left; ++pixel)
            pixels[pixel] = kGreyOfIndex[static_cast<std::size_t>(PackedIndex(word, pixel))];
    }
    return picture;
}

}  // namespace capture
