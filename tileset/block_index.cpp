/*
 * Reduces a capture to its distinct blocks and works out which of them a tile set lacks. The
 * constructor fills a hash table whose entries are positions in distinct_, which in turn holds
 * block numbers within the capture. MarkStored runs stored blocks past the filter and the table
 * and records hits in a Found, from which NewBlocks takes the rest. The capture is only viewed, so
 * its bytes must outlive this object.
 */
#include "tileset/block_index.h"

#include "io/formats.h"
#include "tileset/block_hash.h"

namespace tileset {

using io::kBlockBytes;

CaptureBlocks::CaptureBlocks(std::span<const std::byte> capture)
    : capture_(capture.first(capture.size() / kBlockBytes * kBlockBytes)) {
    const std::size_t blocks = capture_.size() / kBlockBytes;
    // Sized for no repeats, so Insert cannot run out of room: 90 blocks get 512 slots.
    table_.Reset(blocks);
    filter_.assign((std::size_t{1} << kFilterBits) / 64, 0);
    for (std::size_t number = 0; number < blocks; ++number) {
        const std::byte* block = capture_.data() + number * kBlockBytes;
        const std::uint64_t hash = HashBlock(block);
        if (Find(block, hash) != BlockTable::kNone) continue;  // repeated within the capture
        // This is the index the push_back below gives the block, so the two must stay in step.
        table_.Insert(hash, distinct_.size());
        filter_[FilterBit(hash) / 64] |= std::uint64_t{1} << (FilterBit(hash) % 64);
        distinct_.push_back(number);
    }
}

std::span<const std::byte, kBlockBytes> CaptureBlocks::DistinctBlock(std::size_t index) const {
    return std::span<const std::byte, kBlockBytes>(Block(index), kBlockBytes);
}

const std::byte* CaptureBlocks::Block(std::size_t index) const {
    return capture_.data() + distinct_[index] * kBlockBytes;
}

std::size_t CaptureBlocks::Find(const std::byte* block, std::uint64_t hash) const {
    return table_.Find(block, hash, [this](std::size_t index) { return Block(index); });
}

void CaptureBlocks::Found::Add(std::size_t index) {
    // Counting a repeated stored block twice would make All() true too early.
    if (seen_[index]) return;
    seen_[index] = true;
    --missing_;
}

void CaptureBlocks::Found::Add(const Found& other) {
    for (std::size_t index = 0; index < other.seen_.size(); ++index)
        if (other.seen_[index]) Add(index);
}

void CaptureBlocks::MarkStored(std::span<const std::byte> storedBlocks, Found& found) const {
    for (std::size_t at = 0; at + kBlockBytes <= storedBlocks.size(); at += kBlockBytes) {
        const std::byte* block = storedBlocks.data() + at;
        const std::uint64_t hash = HashBlock(block);
        // A clear bit proves the block absent; a set bit still needs Find.
        if (!MayHold(hash)) continue;
        const std::size_t index = Find(block, hash);
        if (index != BlockTable::kNone) found.Add(index);
    }
}

std::vector<std::byte> CaptureBlocks::NewBlocks(const Found& found) const {
    std::vector<std::byte> blocks;
    for (std::size_t index = 0; index < distinct_.size(); ++index)
        if (!found.Has(index))
            blocks.insert(blocks.end(), Block(index), Block(index) + kBlockBytes);
    return blocks;
}

}  // namespace tileset
