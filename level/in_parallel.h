#pragma once

#include <cstddef>
#include <functional>

namespace level {

// Calls work(i) for every i below count, spread over the cores the process
// may run on, and returns when all are done. Each i is worked on by one
// thread, the caller's too; work may call InParallel again. Once one has
// thrown, the rest are not worked; the first exception is thrown again here.
void InParallel(std::size_t count, const std::function<void(std::size_t)>& work);

// Starts the threads InParallel works on, kept for the whole run, ahead of
// the first call: a thread just started may wait milliseconds for a core.
void StartWorkers();

}  // namespace level
