#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "level/view.h"

namespace level {

// One region's cells as the placed views saw them, over coordinates that may
// run negative: a view may extend the region any way. Each cell keeps a count
// of every block seen there; its block is the one seen most often (the first
// seen of those tied), so a sprite in one view gives way to the background
// that the others show.
class Grid {
public:
    // The cell's block, if some placed view saw it.
    const Cell* At(int x, int y) const {
        if (x < left_ || y < top_ || x >= left_ + across_ || y >= top_ + down_) return nullptr;
        const Cell& top = tops_[Index(x, y)];
        return top.block == kUnseen ? nullptr : &top;
    }
    // The cells x to x + count - 1 of row y, for a loop over them: of i from
    // first to end (the part inside the storage), cell i is cells[i - first];
    // an unseen cell is not Seen().
    struct Row {
        const Cell* cells = nullptr;
        int first = 0, end = 0;
    };
    Row RowAt(int y, int x, int count) const {
        if (y < top_ || y >= top_ + down_) return {};
        const int first = std::max(0, left_ - x), end = std::min(count, left_ + across_ - x);
        if (first >= end) return {};
        return {tops_.data() + Index(x + first, y), first, end};
    }
    static bool Seen(const Cell& cell) { return cell.block != kUnseen; }

    // Counts each cell of the view placed with its top-left at x, y.
    void Add(const View& view, int x, int y);
    // Takes back the counts of a view added there.
    void Remove(const View& view, int x, int y);

    // The block that fills a cell on the finished map: the one seen most often
    // there; of those tied, the one seen most often anywhere (a sprite is seen
    // once, the background again and again); then the first seen.
    template <class Frequency>
    std::optional<Cell> Chosen(int x, int y, const Frequency& frequency) const {
        if (!At(x, y)) return std::nullopt;
        const auto& counts = votes_[Index(x, y)];
        const auto* best = &counts.front();
        for (const auto& count : counts)
            if (count.second > best->second ||
                (count.second == best->second &&
                 frequency(count.first.block) > frequency(best->first.block)))
                best = &count;
        return best->first;
    }

    // The smallest rectangle around every seen cell.
    struct Bounds {
        int left = 0, top = 0, across = 0, down = 0;
    };
    Bounds Seen() const;

private:
    // Each block seen in a cell with its count, in first-seen order.
    using Votes = std::vector<std::pair<Cell, std::uint32_t>>;
    static constexpr std::uint32_t kUnseen = UINT32_MAX;

    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>((y - top_) * across_ + (x - left_));
    }
    void Cover(int x, int y, int across, int down);
    void ChooseTop(std::size_t index);

    int left_ = 0, top_ = 0, across_ = 0, down_ = 0;
    std::vector<Votes> votes_;
    std::vector<Cell> tops_;  // each cell's block, or kUnseen: what placing compares
};

}  // namespace level
