#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "io/formats.h"
#include "tileset/block_table.h"

namespace tileset {

// The distinct blocks of one capture, in first-seen order, hashed so that a
// stored block can be looked up in constant time. Whether a capture block is
// new depends only on whether it occurs anywhere in the tile set, so this small
// index replaces comparing every capture block with every stored block.
class CaptureBlocks {
public:
    // Takes the capture's whole blocks; a partial tail is ignored.
    explicit CaptureBlocks(std::span<const std::byte> capture);

    // Which distinct capture blocks a scan has met among the stored ones.
    class Found {
    public:
        explicit Found(std::size_t distinct) : seen_(distinct, false), missing_(distinct) {}
        bool All() const { return missing_ == 0; }
        bool Has(std::size_t index) const { return seen_[index]; }
        void Add(std::size_t index);
        void Add(const Found& other);

    private:
        std::vector<bool> seen_;
        std::size_t missing_;
    };
    Found NoneFound() const { return Found(distinct_.size()); }

    std::size_t DistinctCount() const { return distinct_.size(); }
    std::span<const std::byte, io::kBlockBytes> DistinctBlock(std::size_t index) const;

    // Adds to `found` every capture block that occurs among these whole stored blocks.
    void MarkStored(std::span<const std::byte> storedBlocks, Found& found) const;

    // The capture blocks not found among the stored ones, in first-seen order.
    std::vector<std::byte> NewBlocks(const Found& found) const;

private:
    static constexpr int kFilterBits = 15;

    const std::byte* Block(std::size_t index) const;
    std::size_t Find(const std::byte* block, std::uint64_t hash) const;
    static std::size_t FilterBit(std::uint64_t hash) { return hash >> (64 - kFilterBits); }
    bool MayHold(std::uint64_t hash) const {
        return (filter_[FilterBit(hash) / 64] >> (FilterBit(hash) % 64)) & 1;
    }

    std::span<const std::byte> capture_;
    std::vector<std::size_t> distinct_;  // block numbers within the capture
    BlockTable table_;                   // indices into distinct_
    // One bit per key prefix: most stored blocks are turned away by one test.
    std::vector<std::uint64_t> filter_;
};

}  // namespace tileset
