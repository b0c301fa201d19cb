#pragma once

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
        const auto& top = votes_[static_cast<std::size_t>((y - top_) * across_ + (x - left_))].top;
        return top ? &*top : nullptr;
    }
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
        const auto& counts =
            votes_[static_cast<std::size_t>((y - top_) * across_ + (x - left_))].counts;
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
    struct Votes {
        std::vector<std::pair<Cell, std::uint32_t>> counts;  // in first-seen order
        std::optional<Cell> top;
    };
    void Cover(int x, int y, int across, int down);
    static void ChooseTop(Votes& votes);
    Votes& Slot(int x, int y) {
        return votes_[static_cast<std::size_t>((y - top_) * across_ + (x - left_))];
    }

    int left_ = 0, top_ = 0, across_ = 0, down_ = 0;
    std::vector<Votes> votes_;
};

}  // namespace level
