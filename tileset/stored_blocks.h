#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "capture/mode.h"

namespace tileset {

// Every block of a tile set held in memory and hashed, for a run that merges
// many captures after reading the tile set once.
class StoredBlocks {
public:
    // Makes room in the index for `count` blocks in all, so that reading a
    // large tile set does not rehash it again and again as it grows.
    void Reserve(std::size_t count);
    // Adds the whole blocks, in order.
    void Add(std::span<const std::byte> blocks);
    bool Contains(std::span<const std::byte, capture::kBlockBytes> block) const;
    std::size_t Count() const { return count_; }

private:
    struct Slot {
        std::uint32_t tag;     // the hash's low half, to skip most compares
        std::uint32_t number;  // block number + 1, or 0 when empty
    };
    // Blocks are kept in fixed chunks: a growing tile set is never copied.
    static constexpr int kChunkShift = 14;
    static constexpr std::size_t kChunkBlocks = std::size_t{1} << kChunkShift;

    const std::byte* Block(std::size_t number) const {
        return chunks_[number >> kChunkShift].data() +
               (number & (kChunkBlocks - 1)) * capture::kBlockBytes;
    }
    void Grow(std::size_t count);
    void Insert(std::size_t number);
    std::size_t Home(std::uint64_t hash) const { return hash >> shift_; }

    std::vector<std::vector<std::byte>> chunks_;
    std::size_t count_ = 0;
    std::vector<Slot> slots_;
    int shift_ = 64;
};

}  // namespace tileset
