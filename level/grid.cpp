#include "level/grid.h"

#include <algorithm>
#include <climits>

namespace level {

void Grid::Add(const View& view, int x, int y) {
    Cover(x, y, view.across, view.down);
    for (int j = 0; j < view.down; ++j)
        for (int i = 0; i < view.across; ++i) {
            Votes& votes = Slot(x + i, y + j);
            const Cell& cell = view.At(i, j);
            auto counted = std::find_if(votes.counts.begin(), votes.counts.end(),
                                        [&](const auto& count) { return count.first == cell; });
            if (counted == votes.counts.end()) counted = votes.counts.insert(counted, {cell, 0});
            ++counted->second;
            ChooseTop(votes);
        }
}

void Grid::Remove(const View& view, int x, int y) {
    for (int j = 0; j < view.down; ++j)
        for (int i = 0; i < view.across; ++i) {
            Votes& votes = Slot(x + i, y + j);
            const Cell& cell = view.At(i, j);
            const auto counted =
                std::find_if(votes.counts.begin(), votes.counts.end(),
                             [&](const auto& count) { return count.first == cell; });
            if (--counted->second == 0) votes.counts.erase(counted);
            ChooseTop(votes);
        }
}

// The first of the most seen: a later block takes over only with more.
void Grid::ChooseTop(Votes& votes) {
    const auto most =
        std::max_element(votes.counts.begin(), votes.counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    votes.top = most == votes.counts.end() ? std::nullopt : std::optional(most->first);
}

Grid::Bounds Grid::Seen() const {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = top_; y < top_ + down_; ++y)
        for (int x = left_; x < left_ + across_; ++x)
            if (At(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (left == INT_MAX) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Grows the storage to hold the rectangle, with room to spare on the side it
// grew, so that a region built view by view is copied only now and then.
void Grid::Cover(int x, int y, int across, int down) {
    if (votes_.empty()) {
        left_ = x, top_ = y, across_ = across, down_ = down;
        votes_.resize(static_cast<std::size_t>(across * down));
        return;
    }
    int left = left_, top = top_, right = left_ + across_, bottom = top_ + down_;
    if (x < left) left = x - across_;
    if (y < top) top = y - down_;
    if (x + across > right) right = x + across + across_;
    if (y + down > bottom) bottom = y + down + down_;
    if (left == left_ && top == top_ && right == left_ + across_ && bottom == top_ + down_) return;
    std::vector<Votes> grown(static_cast<std::size_t>((right - left) * (bottom - top)));
    for (int j = 0; j < down_; ++j)
        for (int i = 0; i < across_; ++i)
            grown[static_cast<std::size_t>((top_ + j - top) * (right - left) +
                                           (left_ + i - left))] =
                std::move(Slot(left_ + i, top_ + j));
    votes_ = std::move(grown);
    left_ = left, top_ = top, across_ = right - left, down_ = bottom - top;
}

}  // namespace level
