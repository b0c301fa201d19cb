#include "tileset/merge.h"

#include "capture/capture_file.h"
#include "capture/posix_file.h"
#include "tileset/block_index.h"
#include "tileset/tileset_file.h"

namespace tileset {

std::size_t UpdateTileSet(std::span<const std::byte> capture,
                          const std::filesystem::path& directory) {
    CaptureBlocks blocks(capture);
    TileSetFile tileSet(directory);
    tileSet.Scan([&](std::span<const std::byte> stored) {
        blocks.MarkStored(stored);
        return !blocks.AllStored();
    });
    tileSet.Append(blocks.NewBlocks());
    return tileSet.BlockCount();
}

std::size_t UpdateTileSet(const std::filesystem::path& directory) {
    const auto capture = capture::ReadWholeFile(directory / capture::kCaptureFileName);
    return UpdateTileSet(capture ? std::span<const std::byte>(*capture) : std::span<const std::byte>(),
                         directory);
}

}  // namespace tileset
