#pragma once

#include "tileset/block_index.h"
#include "tileset/tileset_file.h"

namespace tileset {

// Which capture blocks the tile set already holds. A large tile set is read in
// parts on several cores at once: reading the file is most of a merge's cost.
CaptureBlocks::Found FindStored(const CaptureBlocks& capture, const TileSetFile& tileSet);

}  // namespace tileset
