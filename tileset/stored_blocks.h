#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "io/formats.h"
#include "tileset/block_table.h"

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
    bool Contains(std::span<const std::byte, io::kBlockBytes> block) const {
        return Find(block) != BlockTable::kNone;
    }
    // The block's number in the tile set (its first-seen place), or BlockTable::kNone.
    std::size_t Find(std::span<const std::byte, io::kBlockBytes> block) const;
    std::size_t Count() const { return count_; }
    // The blocks in order, a chunk of whole blocks at a time.
    template <class Visit>
    void ForEachChunk(const Visit& visit) const {
        for (const auto& chunk : chunks_) visit(std::span<const std::byte>(chunk));
    }

private:
    // Blocks are kept in fixed chunks: a growing tile set is never copied.
    static constexpr int kStoreChunkShift = 14;
    static constexpr std::size_t kStoreChunkBlocks = std::size_t{1} << kStoreChunkShift;

    const std::byte* Block(std::size_t number) const {
        return chunks_[number >> kStoreChunkShift].data() +
               (number & (kStoreChunkBlocks - 1)) * io::kBlockBytes;
    }
    void Rehash(std::size_t count);
    void Insert(std::size_t number);

    std::vector<std::vector<std::byte>> chunks_;
    std::size_t count_ = 0;
    BlockTable table_;
};

}  // namespace tileset
