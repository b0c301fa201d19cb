#pragma once

#include <cstddef>
#include <span>

#include "capture/picture.h"

namespace capture {

inline constexpr int kSheetColumns = 16;

// A tile set's whole blocks are drawn in the four greys in first-seen order,
// `columns` blocks to a row; cells after the last block stay white. A set of
// fewer blocks than `columns` gives one row just as wide as its blocks.
struct SheetSize {
    int width, height;
};
SheetSize SheetSizeOf(std::size_t blockCount, int columns = kSheetColumns);

// One row of blocks of the same sheet, `row` counted from 0: a band as wide as
// the sheet and one block high, for drawing a large sheet a band at a time.
Picture DrawSheetRow(std::span<const std::byte> blocks, int columns, std::size_t row);

}  // namespace capture
