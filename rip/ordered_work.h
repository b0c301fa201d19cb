#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace rip {

// Runs jobs on worker threads and hands their results back strictly in the
// order the jobs were given, whatever order they finish in. A job's exception
// comes back in its place. The caller's thread takes part: while the result
// it asks for is not ready, it runs jobs that no worker has taken yet, so
// `threads` jobs run at once with threads - 1 workers.
template <typename Result>
class OrderedWork {
public:
    explicit OrderedWork(unsigned threads) {
        // Fewer workers when the system has no more threads to give (under a
        // memory limit, say): the caller's thread runs the jobs alone if need be.
        try {
            for (unsigned i = 1; i < threads; ++i)
                workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    ~OrderedWork() {
        for (auto& worker : workers_) worker.request_stop();
        wake_.notify_all();
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    void Submit(std::function<Result()> job) {
        std::packaged_task<Result()> task(std::move(job));
        results_.push_back(task.get_future());
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        if (!workers_.empty()) wake_.notify_one();
    }

    // Jobs given whose results have not been taken.
    std::size_t Pending() const { return results_.size(); }

    // The result of the oldest job not taken, helping with the jobs until it
    // is ready; rethrows its exception. Only when Pending() is not 0.
    Result Next() {
        auto& result = results_.front();
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            if (!RunOne()) break;
        auto taken = std::move(result);
        results_.pop_front();
        return taken.get();
    }

private:
    // Runs the oldest job no thread has taken; false when there is none.
    bool RunOne() {
        std::packaged_task<Result()> task;
        {
            const std::lock_guard lock(mutex_);
            if (queue_.empty()) return false;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
        return true;
    }

    void Work(std::stop_token stop) {
        for (;;) {
            std::packaged_task<Result()> task;
            {
                std::unique_lock lock(mutex_);
                if (!wake_.wait(lock, stop, [&] { return !queue_.empty(); })) return;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    std::deque<std::future<Result>> results_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::packaged_task<Result()>> queue_;
    std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

}  // namespace rip
