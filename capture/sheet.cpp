#include "capture/sheet.h"

#include <algorithm>
#include <stdexcept>

#include "capture/decoder.h"
#include "capture/grey.h"
#include "capture/mode.h"

namespace capture {

Picture DrawSheet(std::span<const std::byte> blocks, int columns) {
    if (columns < 1) throw std::invalid_argument("A sheet needs at least one column");
    const std::size_t count = blocks.size() / kBlockBytes;
    const auto across = static_cast<int>(std::min<std::size_t>(count, columns));
    const auto down = static_cast<int>((count + columns - 1) / columns);
    Picture sheet(across * kBlockSide, down * kBlockSide, kWhite);
    for (std::size_t index = 0; index < count; ++index) {
        const auto cell = static_cast<int>(index);
        DecodeBlock(blocks.subspan(index * kBlockBytes).first<kBlockBytes>(), sheet,
                    cell % columns * kBlockSide, cell / columns * kBlockSide);
    }
    return sheet;
}

}  // namespace capture
