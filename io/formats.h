#pragma once

#include <array>
#include <cstddef>

namespace io {

// The two data files, in the working directory unless told otherwise.
inline constexpr const char* kCaptureFileName = "mosaro.bin";
inline constexpr const char* kTileSetFileName = "tiles.bin";

// 16 x 16 blocks of four 8 x 8 tiles, each tile two bit-plane bytes a row.
inline constexpr int kTileSide = 8;
inline constexpr int kBlockSide = 2 * kTileSide;
inline constexpr std::size_t kTileBytes = 2 * kTileSide;
inline constexpr std::size_t kBlockBytes = 4 * kTileBytes;

// The eight bytes every PNG file starts with.
inline constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                               '\r', '\n', 0x1A, '\n'};

}  // namespace io
