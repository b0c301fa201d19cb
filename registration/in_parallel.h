#pragma once

#include <cstddef>
#include <functional>

namespace registration {

// Calls work(i) for every i below count, spread over the cores the process
// may run on, and returns when all are done. Each i is worked on by one
// thread, the caller's too; work may call InParallel again. Once one has
// thrown, the rest are not worked; the first exception is thrown again here.
void InParallel(std::size_t count, const std::function<void(std::size_t)>& work);

// Items 0 to count - 1 cut into `parts` runs, one after another, each run
// worked in order by one thread: work(part, first, end) for each part, on
// every core. For work that reads its items in order, each part into sums
// of its own.
void InParts(std::size_t count, std::size_t parts,
             const std::function<void(std::size_t part, std::size_t first, std::size_t end)>& work);

// Starts the threads InParallel works on, kept for the whole run, ahead of
// the first call: a thread just started may wait milliseconds for a core.
void StartWorkers();

}  // namespace registration
