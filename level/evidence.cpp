/*
 * Judges how well a view fits at a place: Rival and Clear weigh its Score there against the next
 * best, and Distinct applies both to a view laid over shifted copies of itself.
 */
#include "level/evidence.h"

#include <algorithm>

namespace level {

bool Rival(const Score& other, const Score& best) {
    return other.disagree <= best.disagree + kRivalDisagreeing;
}

bool Clear(const Score& best, const std::optional<Score>& rival) {
    // With agree 20, disagree 1 and flawed 2, the first three tests pass (20 against 4, 4 and 16);
    // Net() is 16, so a rival of 8 still passes and one of 9 does not.
    return best.agree >= kLeastAgreeing && best.agree >= 2 * best.disagree + best.flawed &&
           best.disagree * kMostContradicted <= best.agree &&
           (!rival || 2 * rival->Net() <= best.Net());
}

bool Distinct(const View& view) {
    const auto never = [](std::uint32_t) { return false; };
    Score self;
    for (const Cell& cell : view.cells) self.Count(cell, cell, never);
    std::optional<Score> best;
    for (int dy = 1 - view.down; dy < view.down; ++dy)
        for (int dx = 1 - view.across; dx < view.across; ++dx) {
            if (dx == 0 && dy == 0) continue;
            Score shifted;
            for (int j = std::max(0, -dy); j < std::min(view.down, view.down - dy); ++j)
                for (int i = std::max(0, -dx); i < std::min(view.across, view.across - dx); ++i)
                    shifted.Count(view.At(i, j), view.At(i + dx, j + dy), never);
            if (Rival(shifted, self) && (!best || shifted.Net() > best->Net())) best = shifted;
        }
    return Clear(self, best);
}

}  // namespace level
