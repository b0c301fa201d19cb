/*
 * Checks the quick readers of tile rows, blocks and tile keys against plain ones that look at the
 * pixels singly. Displays supplies the pictures, and Rows packs one of them into a buffer from
 * which TileRows answers. The first test settles single rows; the second builds on them, comparing
 * blocks, tile keys and one-colour answers at many positions.
 */
#include "reading/tile_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>

#include "capture/decoder.h"
#include "capture/encoder.h"
#include "capture/grey.h"
#include "support/pgm.h"

namespace {

using capture::kBlockBytes;
using capture::kDisplayHeight;
using capture::kDisplayWidth;
using capture::kTileSide;
using capture::Picture;
using Block = std::array<std::byte, kBlockBytes>;

// Every real screen, and noise in the greys with runs of one colour.
std::vector<std::pair<std::string, Picture>> Displays() {
    std::vector<std::pair<std::string, Picture>> displays;
    for (const std::string& name : testing_support::ScreenNames())
        displays.emplace_back(name, testing_support::LoadScreen(name));
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(11);
    Picture noise(kDisplayWidth, kDisplayHeight);
    // The top left 64 x 64 pixels are 16-pixel squares of one colour: 20,40 lies in square 1,2 and
    // gets grey 3. Random pixels alone would hardly ever give a one-colour block.
    for (int y = 0; y < noise.Height(); ++y)
        for (int x = 0; x < noise.Width(); ++x)
            noise.Set(x, y,
                      x < 64 && y < 64 ? capture::kGreyOfIndex[(x / 16 + y / 16) % 4]
                                       : capture::kGreyOfIndex[random() % 4]);
    displays.emplace_back("noise", noise);
    return displays;
}

// What the tricks are pinned against: a tile row and a block read from the
// pixels, one at a time.
capture::PackedRow PlainRow(const Picture& picture, int x, int y) {
    // Starts from zero and ORs each colour index in at its column's shift, so no bits of a
    // neighbour can leak in.
    unsigned row = 0;
    for (int column = 0; column < kTileSide; ++column)
        row |= static_cast<unsigned>(capture::ColourIndex(picture.At(x + column, y)))
               << capture::PackedShift(column);
    return static_cast<capture::PackedRow>(row);
}

// Comparing with the corner pixel is enough: if all equal it, they equal each other.
bool PlainOneColour(const Picture& picture, int x, int y, int side) {
    for (int dy = 0; dy < side; ++dy)
        for (int dx = 0; dx < side; ++dx)
            if (picture.At(x + dx, y + dy) != picture.At(x, y)) return false;
    return true;
}

class TileKeysTest : public testing::Test {
protected:
    struct Rows {
        std::unique_ptr<capture::PackedRow[]> words =
            std::make_unique<capture::PackedRow[]>(reading::TileRows::kCount);
        // Each call refills the same buffer, so finish with one picture's rows before asking for
        // the next. Fill has to come before the TileRows is made from the words.
        reading::TileRows Of(const Picture& picture) {
            reading::TileRows::Fill(capture::PackedGreys(picture), words.get());
            return reading::TileRows(words.get());
        }
    };
    const std::vector<std::pair<std::string, Picture>> displays_ = Displays();
};

// Rows shifted out of the packed words are the pixels' rows at every column.
TEST_F(TileKeysTest, RowsAtEveryColumnAreThePixelsRows) {
    Rows rows;
    for (const auto& [name, display] : displays_) {
        const reading::TileRows tileRows = rows.Of(display);
        // PlainRow reads kTileSide pixels from x on, so kColumns must stop early enough for the
        // last row to end inside the display.
        for (int y = 0; y < kDisplayHeight; ++y)
            for (int x = 0; x < reading::TileRows::kColumns; ++x)
                ASSERT_EQ(tileRows.Row(x, y), PlainRow(display, x, y))
                    << name << " " << x << "," << y;
    }
}

// A block encoded from the rows is the encoder's, and the keys of its tiles
// from the rows are those the tile set's bytes give: the two builders agree.
TEST_F(TileKeysTest, BlocksAndKeysFromRowsAgreeWithTheTileSetsBytes) {
    Rows rows;
    for (const auto& [name, display] : displays_) {
        const reading::TileRows tileRows = rows.Of(display);
        // Steps of 3 still reach every row offset within a tile, and they meet the one-colour
        // squares exactly at y = 0 and y = 48.
        for (int y = 0; y + capture::kBlockSide <= kDisplayHeight; y += 3)
            for (int x = 0; x + capture::kBlockSide <= kDisplayWidth; ++x) {
                Block fromRows{}, fromPixels{};
                tileRows.EncodeBlock(x, y, fromRows);
                capture::EncodeBlock(display, x, y, fromPixels);
                ASSERT_EQ(fromRows, fromPixels) << name << " " << x << "," << y;
                const auto keys = reading::TileKeysOf(fromPixels);
                bool one = false;
                for (std::size_t tile = 0; tile < keys.size(); ++tile) {
                    // Tiles go left to right, then down: for a block at 5,3, tile 2 starts at
                    // 5,11.
                    const int tx = x + static_cast<int>(tile % 2) * kTileSide;
                    const int ty = y + static_cast<int>(tile / 2) * kTileSide;
                    ASSERT_EQ(tileRows.Tile(tx, ty, one), keys[tile])
                        << name << " " << tx << "," << ty;
                    // Tile has just set this flag, so the check must follow the call for the same
                    // tile.
                    ASSERT_EQ(one, PlainOneColour(display, tx, ty, kTileSide)) << name;
                }
                // Four one-colour tiles need not make a one-colour block: at 8,0 in the noise
                // picture the left tiles are of grey 0 in their upper half and the right ones of
                // grey 1. The combined key has to tell such cases apart.
                const std::uint64_t block = reading::BlockKey(keys[0], keys[1], keys[2], keys[3]);
                ASSERT_EQ(reading::OneColourBlock(block), capture::OneColourBlock(fromPixels))
                    << name << " " << x << "," << y;
            }
    }
}

}  // namespace
