#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace rip {

// Runs jobs on worker threads and hands their results back strictly in the
// order the jobs were given, whatever order they finish in. A job's exception
// comes back in its place. With one thread or none, each job runs on the
// caller's thread when its result is asked for.
template <typename Result>
class OrderedWork {
public:
    explicit OrderedWork(unsigned threads) {
        if (threads > 1)
            for (unsigned i = 0; i < threads; ++i)
                workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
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
        if (workers_.empty()) {
            inline_.push_back(std::move(task));
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

    // Jobs given whose results have not been taken.
    std::size_t Pending() const { return results_.size(); }

    // The result of the oldest job not taken, waiting for it; rethrows its
    // exception. Only when Pending() is not 0.
    Result Next() {
        if (workers_.empty()) {
            auto task = std::move(inline_.front());
            inline_.pop_front();
            task();
        }
        auto result = std::move(results_.front());
        results_.pop_front();
        return result.get();
    }

private:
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
    std::deque<std::packaged_task<Result()>> inline_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::packaged_task<Result()>> queue_;
    std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

}  // namespace rip
