#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/formats.h"
#include "io/hash.h"

namespace tileset {

// The scan of a large tile set spends most of its time here, so the key is a
// few adds and rotations, then one Mix that carries every bit to the top.
// Equal keys are always confirmed by comparing the blocks: the key only has to
// spread real blocks well, never to tell them apart for certain.
inline std::uint64_t HashBlock(const std::byte* block) {
    constexpr std::size_t kWords = io::kBlockBytes / sizeof(std::uint64_t);
    std::uint64_t w[kWords];
    std::memcpy(w, block, io::kBlockBytes);
    const std::uint64_t a = w[0] + std::rotl(w[1], 9) + std::rotl(w[2], 19);
    const std::uint64_t b = w[3] + std::rotl(w[4], 29) + std::rotl(w[5], 39);
    const std::uint64_t c = w[6] + std::rotl(w[7], 49);
    return io::Mix(a ^ std::rotl(b, 17), c);
}

}  // namespace tileset
