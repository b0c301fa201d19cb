#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "video/video_file.h"

namespace video {

// A video's frames decoded on a thread of their own, a few ahead of the
// run: the decoder is fed while the run reads and merges the frames before.
// Fed from the run's thread only, between its other work, the decoder's own
// threads would wait for packets.
class ReadAhead {
public:
    ReadAhead(std::unique_ptr<VideoFile> file, std::size_t ahead);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // As VideoFile::Next, in order; rethrows what decoding threw.
    std::optional<Piece> Next();

    double Duration() const { return duration_; }
    double FrameRate() const { return frameRate_; }

private:
    void Decode(std::stop_token stop);

    std::unique_ptr<VideoFile> file_;
    const std::size_t ahead_;
    const double duration_, frameRate_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Piece> ready_;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace video
