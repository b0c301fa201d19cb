#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "tileset/tileset_file.h"

namespace tileset {

// Appends to the tile set in `directory` every whole block of `capture` that it
// does not hold yet, each once, in first-seen order, and returns the tile set's
// block count. Throws io::FileError when the tile set cannot be read or
// written; the tile set then keeps at least its old whole blocks.
std::size_t UpdateTileSet(std::span<const std::byte> capture,
                          const std::filesystem::path& directory = {});

// The same into a tile-set file already open and locked, for a caller that
// must hold the lock before it writes anything else.
std::size_t UpdateTileSet(std::span<const std::byte> capture, TileSetFile& tileSet);

// The same with the capture file of `directory` as the capture; a missing
// capture file adds nothing.
std::size_t UpdateTileSet(const std::filesystem::path& directory = {});

}  // namespace tileset
