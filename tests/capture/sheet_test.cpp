/*
 * Tests how blocks are laid out on a sheet, left to right and then down, with a given number of
 * columns. Each block is a single grey, so the expected colour of a pixel follows from its cell
 * number alone. The sheet is checked as a whole, then again as bands from DrawSheetRow, which must
 * agree with it line by line.
 */
#include "capture/sheet.h"

#include <gtest/gtest.h>

#include "capture/decoder.h"
#include "capture/encoder.h"
#include "capture/grey.h"
#include "support/pictures.h"
#include "support/tiles.h"

namespace {

using capture::kGreyOfIndex;
using capture::Picture;
using capture::PixelWord;

// A block whose pixels are all one grey: colour index in both planes of every row.
std::vector<std::byte> Plain(int index, std::size_t count = 1) {
    std::vector<std::byte> blocks;
    // A block is 32 pairs of low and high plane bytes. Index 2, for example, repeats 0x00, 0xFF.
    // The order of the tiles does not matter, since all are alike.
    for (std::size_t block = 0; block < count; ++block)
        for (std::size_t row = 0; row < capture::kBlockBytes / 2; ++row)
            blocks.insert(blocks.end(),
                          {std::byte(index & 1 ? 0xFF : 0), std::byte(index & 2 ? 0xFF : 0)});
    return blocks;
}

struct SheetCase {
    const char* name;
    std::vector<int> blockGreys;  // one plain block of each grey index, in order
    int columns;
    int width, height;
};
void PrintTo(const SheetCase& c, std::ostream* out) {
    *out << c.name;
}

class SheetTest : public testing::TestWithParam<SheetCase> {};

TEST_P(SheetTest, LaysTheBlocksOutInRows) {
    const SheetCase& c = GetParam();
    std::vector<std::byte> blocks;
    for (const int grey : c.blockGreys) {
        const auto block = Plain(grey);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    // The 30 extra bytes are less than a 64-byte block and would show as black if drawn. In the
    // empty case they are the only input, and the sheet still has no size.
    blocks.resize(blocks.size() + 30, std::byte{0xFF});  // a partial tail is not drawn
    const Picture sheet = testing_support::DrawSheet(blocks, c.columns);
    ASSERT_EQ(sheet.Width(), c.width);
    ASSERT_EQ(sheet.Height(), c.height);
    for (int y = 0; y < sheet.Height(); ++y)
        for (int x = 0; x < sheet.Width(); ++x) {
            const auto cell = static_cast<std::size_t>(y / 16 * c.columns + x / 16);
            // Cells after the last block are white. Five blocks in two columns make three rows,
            // and cell 5 is such a gap.
            const int grey = cell < c.blockGreys.size() ? c.blockGreys[cell] : 0;
            ASSERT_EQ(sheet.At(x, y), kGreyOfIndex[grey]) << x << ", " << y;
        }
    // Drawn a row of blocks at a time, the same sheet band by band.
    const auto size = capture::SheetSizeOf(c.blockGreys.size(), c.columns);
    ASSERT_EQ(size.width, c.width);
    ASSERT_EQ(size.height, c.height);
    for (int row = 0; row * 16 < sheet.Height(); ++row) {
        const Picture band =
            capture::DrawSheetRow(blocks, c.columns, static_cast<std::size_t>(row));
        // The width has to match before the lines are compared: std::equal takes its length from
        // the band alone and would run past a narrower sheet line.
        ASSERT_EQ(band.Width(), sheet.Width());
        ASSERT_EQ(band.Height(), 16);
        for (int y = 0; y < 16; ++y)
            ASSERT_TRUE(std::equal(band.ScanLine(y).begin(), band.ScanLine(y).end(),
                                   sheet.ScanLine(row * 16 + y).begin()))
                << "row " << row << ", line " << y;
    }
}

// A sheet is no wider than its blocks need: three blocks with 16 columns allowed give 48 pixels,
// not 256.
INSTANTIATE_TEST_SUITE_P(Layouts, SheetTest,
                         testing::Values(SheetCase{"Empty", {}, 16, 0, 0},
                                         SheetCase{"One", {3}, 16, 16, 16},
                                         SheetCase{"FewerThanARow", {1, 2, 3}, 16, 48, 16},
                                         SheetCase{"ExactRows", {1, 2, 3, 1}, 2, 32, 32},
                                         SheetCase{"LastRowPartial", {3, 2, 1, 3, 2}, 2, 32, 48},
                                         SheetCase{"OneColumn", {2, 0, 3}, 1, 16, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetTest, NeedsAColumn) {
    // There are blocks to draw, so the refusal comes from the column count of zero and not from
    // empty input. The whole sheet and the single row must both refuse it.
    EXPECT_THROW(testing_support::DrawSheet(Plain(1, 3), 0), std::invalid_argument);
    EXPECT_THROW(capture::DrawSheetRow(Plain(1, 3), 0, 0), std::invalid_argument);
}

}  // namespace
