#include "registration/in_parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "io/cores.h"

namespace registration {
namespace {

// Each thread takes about this many runs of a call's items, so that threads
// that come late still find some, and few take turns at the counter.
constexpr std::size_t kChunksPerThread = 4;

// How long a caller whose items are done waits awake for the others'.
constexpr int kSpins = 4000;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// One call's work: its items are taken a run at a time by whichever thread
// is free, the caller too.
struct Job {
    Job(std::size_t items, const std::function<void(std::size_t)>& task, std::size_t threads)
        : count(items),
          chunk(std::max<std::size_t>(1, items / (kChunksPerThread * threads))),
          work(task) {}
    std::size_t count;
    std::size_t chunk;  // items taken at once
    const std::function<void(std::size_t)>& work;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failing{false};
    std::exception_ptr failed;  // the first exception, once failing
    // Written under the pool's lock: the items finished, and the pool's
    // threads working on it.
    std::atomic<std::size_t> done{0}, helpers{0};
    bool Finished() const { return done.load() >= count && helpers.load() == 0; }

    // Takes items until none is left; how many it took. Once one has failed,
    // the rest are taken without being worked.
    std::size_t Work() {
        std::size_t taken = 0;
        for (std::size_t first; (first = next.fetch_add(chunk)) < count;) {
            const std::size_t end = std::min(count, first + chunk);
            taken += end - first;
            for (std::size_t i = first; i < end; ++i) {
                if (failing.load()) continue;
                try {
                    work(i);
                } catch (...) {
                    if (!failing.exchange(true)) failed = std::current_exception();
                }
            }
        }
        return taken;
    }
};

// Threads kept for the whole run, one fewer than the cores the process may
// run on: a thread started for each call waits to be put on a core, which
// on a busy machine takes milliseconds, each time.
class Pool {
public:
    Pool() {
        const unsigned cores = io::UsableCores();
        for (unsigned w = 1; w < cores; ++w) {
            try {
                threads_.emplace_back([this](std::stop_token stop) { Serve(stop); });
            } catch (const std::system_error&) {
                break;  // out of threads or memory: fewer of them do the work
            }
        }
    }
    std::size_t Threads() const { return threads_.size(); }

    void Run(Job& job) {
        {
            std::lock_guard lock(lock_);
            jobs_.push_back(&job);
        }
        // As many threads as the job has items for besides the caller's.
        if (job.count - 1 >= threads_.size())
            arrived_.notify_all();
        else
            for (std::size_t i = 1; i < job.count; ++i) arrived_.notify_one();
        settled_.notify_all();  // a caller waiting for its own may help
        const std::size_t taken = job.Work();
        std::unique_lock lock(lock_);
        // No item is left to take: the threads that took some finish them.
        std::erase(jobs_, &job);
        job.done += taken;
        lock.unlock();
        // Their last items are often done within microseconds: waiting for
        // them awake spares being woken, which takes far longer.
        for (int spin = 0; spin < kSpins && !job.Finished(); ++spin) Pause();
        if (job.Finished()) return;
        lock.lock();
        // Meanwhile it helps the others, whose items may be its own's calls.
        while (!job.Finished()) {
            if (jobs_.empty())
                settled_.wait(lock);
            else
                Help(lock);
        }
    }

private:
    void Serve(const std::stop_token& stop) {
        std::unique_lock lock(lock_);
        for (;;) {
            if (!arrived_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
            Help(lock);
        }
    }

    // Takes items of the first job until none is left, the lock let go
    // meanwhile.
    void Help(std::unique_lock<std::mutex>& lock) {
        Job* job = jobs_.front();
        ++job->helpers;
        lock.unlock();
        const std::size_t taken = job->Work();
        lock.lock();
        job->done += taken;
        const bool last = job->done.load() >= job->count && job->helpers.load() == 1;
        if (!jobs_.empty() && jobs_.front() == job) jobs_.pop_front();
        // The last the job is touched: its caller may return once no thread
        // works on it.
        --job->helpers;
        if (last) settled_.notify_all();
    }

    std::mutex lock_;
    // A job came, for the threads kept; a job came or one was finished, for
    // the callers waiting. Apart, so that finishing wakes no idle thread.
    std::condition_variable_any arrived_, settled_;
    std::deque<Job*> jobs_;
    std::vector<std::jthread> threads_;  // last: stopped and joined first
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

void InParts(std::size_t count, std::size_t parts,
             const std::function<void(std::size_t, std::size_t, std::size_t)>& work) {
    InParallel(parts, [&](std::size_t part) {
        work(part, part * count / parts, (part + 1) * count / parts);
    });
}

void StartWorkers() {
    ThePool();
}

void InParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    Job job(count, work, ThePool().Threads() + 1);
    if (count == 1 || ThePool().Threads() == 0)
        job.Work();
    else
        ThePool().Run(job);
    if (job.failed) std::rethrow_exception(job.failed);
}

}  // namespace registration
