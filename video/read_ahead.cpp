/*
 * Decodes a video's pieces on a background thread into a bounded queue, which Next() empties in
 * order. A mutex guards the queue, the end flag and the failure. One condition variable serves
 * both sides: the decoder waits on it for room, the reader for a piece or the end.
 */
#include "video/read_ahead.h"

#include <utility>

namespace video {

// The thread may run at once, so thread_ must be initialised after the members Decode() uses.
ReadAhead::ReadAhead(std::unique_ptr<VideoFile> file, std::size_t ahead)
    : file_(std::move(file)),
      ahead_(ahead),
      duration_(file_->Duration()),
      frameRate_(file_->FrameRate()),
      thread_([this](std::stop_token stop) { Decode(stop); }) {}

ReadAhead::~ReadAhead() {
    thread_.request_stop();
    changed_.notify_all();
}

void ReadAhead::Decode(std::stop_token stop) {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [&] { return ready_.size() < ahead_; })) return;
        }
        // Decoding happens without the mutex, so Next() can hand out queued pieces meanwhile.
        std::optional<Piece> piece;
        try {
            piece = file_->Next();
        } catch (...) {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            ended_ = true;
            changed_.notify_all();
            return;
        }
        const std::lock_guard lock(mutex_);
        if (!piece) {
            ended_ = true;
            changed_.notify_all();
            return;
        }
        ready_.push_back(std::move(*piece));
        changed_.notify_all();
    }
}

std::optional<Piece> ReadAhead::Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
    // Pieces decoded before a failure are handed out first. The failure is then thrown once, and
    // later calls return nullopt.
    if (ready_.empty()) {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return std::nullopt;
    }
    Piece piece = std::move(ready_.front());
    ready_.pop_front();
    // Wakes the decoder if it was waiting on a full queue.
    changed_.notify_all();
    return piece;
}

}  // namespace video
