#pragma once

#include <cstddef>
#include <functional>

namespace level {

// Calls work(i) for every i below count, spread over the machine's cores,
// and returns when all are done. Each i is worked on by one thread; the
// first exception thrown is thrown again here.
void InParallel(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace level
