/*
 * Tallies which blocks the placed views show in each cell and keeps the current winner at hand.
 * Add and Remove change the votes and then refresh the same index in tops_, so the two arrays stay
 * in step; At() and Seen() read tops_ alone. Cover must run before a view is counted, since
 * Index() is valid only inside the storage.
 */
#include "level/grid.h"

#include <algorithm>
#include <climits>

namespace level {

void Grid::Add(const View& view, int x, int y) {
    Cover(x, y, view.across, view.down);
    for (int j = 0; j < view.down; ++j)
        for (int i = 0; i < view.across; ++i) {
            const std::size_t index = Index(x + i, y + j);
            Votes& votes = votes_[index];
            const Cell& cell = view.At(i, j);
            auto counted = std::find_if(votes.begin(), votes.end(),
                                        [&](const auto& count) { return count.first == cell; });
            // New blocks go to the end, which keeps the votes in first-seen order; ties are
            // settled by that order.
            if (counted == votes.end()) counted = votes.insert(counted, {cell, 0});
            ++counted->second;
            ChooseTop(index);
        }
}

void Grid::Remove(const View& view, int x, int y) {
    for (int j = 0; j < view.down; ++j)
        for (int i = 0; i < view.across; ++i) {
            const std::size_t index = Index(x + i, y + j);
            Votes& votes = votes_[index];
            const Cell& cell = view.At(i, j);
            // Relies on the same view having been added at this place, so that its cell is there
            // to find.
            const auto counted = std::find_if(
                votes.begin(), votes.end(), [&](const auto& count) { return count.first == cell; });
            // A count of zero is erased, so an empty list means unseen; a block that comes back
            // later queues last in a tie.
            if (--counted->second == 0) votes.erase(counted);
            ChooseTop(index);
        }
}

// The first of the most seen: a later block takes over only with more.
void Grid::ChooseTop(std::size_t index) {
    const Votes& votes = votes_[index];
    const auto most =
        std::max_element(votes.begin(), votes.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    tops_[index] = most == votes.end() ? Cell{kUnseen, false} : most->first;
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
        tops_.assign(votes_.size(), Cell{kUnseen, false});
        return;
    }
    int left = left_, top = top_, right = left_ + across_, bottom = top_ + down_;
    if (x < left) left = x - across_;
    if (y < top) top = y - down_;
    // Storage 20 wide from x = 0, with a view 20 wide placed at 5, grows to end at 5 + 20 + 20 =
    // 45; the left edge stays.
    if (x + across > right) right = x + across + across_;
    if (y + down > bottom) bottom = y + down + down_;
    if (left == left_ && top == top_ && right == left_ + across_ && bottom == top_ + down_) return;
    const auto size = static_cast<std::size_t>((right - left) * (bottom - top));
    std::vector<Votes> votes(size);
    std::vector<Cell> tops(size, Cell{kUnseen, false});
    for (int j = 0; j < down_; ++j)
        for (int i = 0; i < across_; ++i) {
            // Index() still works with the old origin and width, so the new position is computed
            // by hand and the members change only after the copy.
            const auto to =
                static_cast<std::size_t>((top_ + j - top) * (right - left) + (left_ + i - left));
            votes[to] = std::move(votes_[Index(left_ + i, top_ + j)]);
            tops[to] = tops_[Index(left_ + i, top_ + j)];
        }
    votes_ = std::move(votes), tops_ = std::move(tops);
    left_ = left, top_ = top, across_ = right - left, down_ = bottom - top;
}

}  // namespace level
