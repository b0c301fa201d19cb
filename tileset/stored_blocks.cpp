/*
 * Copies blocks into fixed-size chunks and keeps a hash table of their numbers, which reaches the
 * stored bytes again through Block(). A block's number is its place in the order of adding. When
 * the table lacks room it is rebuilt from the chunks.
 */
#include "tileset/stored_blocks.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "tileset/block_hash.h"

namespace tileset {

using io::kBlockBytes;

void StoredBlocks::Reserve(std::size_t count) {
    if (!table_.HasRoomFor(count)) Rehash(count);
}

void StoredBlocks::Add(std::span<const std::byte> blocks) {
    const std::size_t first = count_;
    const std::size_t count = blocks.size() / kBlockBytes;
    // Checked before anything is stored, so a refusal leaves the object unchanged.
    if (first + count >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("The tile set holds too many blocks");
    for (std::size_t at = 0; at < count * kBlockBytes;) {
        if (count_ % kStoreChunkBlocks == 0)
            chunks_.emplace_back().reserve(kStoreChunkBlocks * kBlockBytes);
        auto& chunk = chunks_.back();
        // With 16,000 blocks held and 1,000 to add, 384 fill the current chunk and 616 go into a
        // new one.
        const std::size_t room = (kStoreChunkBlocks - count_ % kStoreChunkBlocks) * kBlockBytes;
        const std::size_t taken = std::min(room, count * kBlockBytes - at);
        chunk.insert(chunk.end(), blocks.begin() + at, blocks.begin() + at + taken);
        at += taken;
        count_ += taken / kBlockBytes;
    }
    // count_ already includes the new blocks, so Rehash() inserts them too and the loop below must
    // not run as well.
    if (!table_.HasRoomFor(count_)) return Rehash(count_);
    for (std::size_t number = first; number < count_; ++number) Insert(number);
}

std::size_t StoredBlocks::Find(std::span<const std::byte, kBlockBytes> block) const {
    return table_.Find(block.data(), HashBlock(block.data()),
                       [this](std::size_t number) { return Block(number); });
}

void StoredBlocks::Rehash(std::size_t count) {
    table_.Reset(count);
    for (std::size_t number = 0; number < count_; ++number) Insert(number);
}

void StoredBlocks::Insert(std::size_t number) {
    table_.Insert(HashBlock(Block(number)), number);
}

}  // namespace tileset
