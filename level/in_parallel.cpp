/*
 * Splits indices among the caller and threads started for each call, by stride: with 3 workers and
 * 8 items, the caller takes 0, 3, 6. An exception ends its own share; after all threads have
 * joined, that of the lowest-numbered worker is rethrown.
 */
#include "level/in_parallel.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "io/cores.h"

namespace level {

void InParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
    const std::size_t workers =
        std::clamp<std::size_t>(io::UsableCores(), 1, std::max<std::size_t>(count, 1));
    std::vector<std::exception_ptr> failed(workers);
    auto share = [&](std::size_t w) {
        try {
            for (std::size_t i = w; i < count; i += workers) work(i);
        } catch (...) {
            failed[w] = std::current_exception();
        }
    };
    {
        // Leaving this block joins the threads, so failed is complete before it is read.
        std::vector<std::jthread> threads;
        for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(share, w);
        share(0);
    }
    for (const std::exception_ptr& failure : failed)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace level
