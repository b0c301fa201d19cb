/*
 * Merges one capture in a single pass: reduce it to distinct blocks, mark those already stored,
 * append the others.
 */
#include "tileset/merge.h"

#include "io/formats.h"
#include "io/posix_file.h"
#include "tileset/block_index.h"
#include "tileset/scan.h"
#include "tileset/tileset_file.h"

namespace tileset {

std::size_t UpdateTileSet(std::span<const std::byte> capture,
                          const std::filesystem::path& directory) {
    TileSetFile tileSet(directory);
    return UpdateTileSet(capture, tileSet);
}

std::size_t UpdateTileSet(std::span<const std::byte> capture, TileSetFile& tileSet) {
    const CaptureBlocks blocks(capture);
    tileSet.Append(blocks.NewBlocks(FindStored(blocks, tileSet)));
    return tileSet.BlockCount();
}

std::size_t UpdateTileSet(const std::filesystem::path& directory) {
    // Read before the tile set is opened, so an unreadable capture throws with the tile set
    // untouched. A missing one becomes an empty span.
    const auto capture = io::ReadWholeFile(directory / io::kCaptureFileName);
    return UpdateTileSet(
        capture ? std::span<const std::byte>(*capture) : std::span<const std::byte>(), directory);
}

}  // namespace tileset
