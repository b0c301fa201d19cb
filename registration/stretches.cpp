/*
 * Prices runs of lines as one band: a pair costs the least, over its motions, of the difference of
 * two prefix sums, and the pairs' costs add up. StretchCost does this for one run and can report
 * the motions chosen, while the table fills a row per starting line in parallel, taking all ends
 * in one pass.
 */
#include "registration/stretches.h"

#include <algorithm>
#include <limits>

#include "registration/in_parallel.h"

namespace registration {
namespace {

// Each stretch from line a to line b - 1, as StretchCost, into row[b].
void StretchesFrom(const std::vector<Weighed>& weighed, std::size_t a, int lines, long* row) {
    const int first = static_cast<int>(a) + kLeastBand;
    if (first > lines) return;
    // With 10 lines and a = 3, first is 7 and count 4, for ends 7 to 10; nearer ends keep the
    // table's initial zero.
    const auto count = static_cast<std::size_t>(lines + 1 - first);
    // Summed in 32 bits: a pair's stretch weighs far less than 2^31 / the pairs.
    std::vector<std::int32_t> least(count), total(count, 0);
    for (const Weighed& one : weighed) {
        for (std::size_t m = 0; m < one.motions.size(); ++m) {
            const std::int32_t* sums = one.Of(m);
            const std::int32_t above = sums[a];
            const std::int32_t* below = sums + first;
            // The first motion overwrites what the pair before left in least.
            if (m == 0)
                for (std::size_t i = 0; i < count; ++i) least[i] = below[i] - above;
            else
                for (std::size_t i = 0; i < count; ++i)
                    least[i] = std::min(least[i], below[i] - above);
        }
        for (std::size_t i = 0; i < count; ++i) total[i] += least[i];
    }
    for (std::size_t i = 0; i < count; ++i) row[static_cast<std::size_t>(first) + i] = total[i];
}

}  // namespace

long StretchCost(const std::vector<Weighed>& weighed, int a, int b, std::vector<int>* motions) {
    long total = 0;
    for (const Weighed& one : weighed) {
        long best = std::numeric_limits<long>::max();
        std::size_t bestMotion = 0;
        for (std::size_t m = 0; m < one.motions.size(); ++m) {
            const std::int32_t* sums = one.Of(m);
            // Strictly less, so on a tie the earlier motion stays.
            if (sums[b] - sums[a] < best) best = sums[b] - sums[a], bestMotion = m;
        }
        total += best;
        if (motions != nullptr) motions->push_back(one.motions[bestMotion]);
    }
    return total;
}

StretchTable::StretchTable(const std::vector<Weighed>& weighed, int lines)
    : side_(static_cast<std::size_t>(lines + 1)), costs_(side_ * side_) {
    // Each task writes only row a, so the rows need no lock.
    InParallel(side_, [&](std::size_t a) { StretchesFrom(weighed, a, lines, &costs_[a * side_]); });
}

}  // namespace registration
