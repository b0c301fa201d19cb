#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "io/posix_file.h"
#include "registration/plane_frame.h"

namespace registration {

// The session's frames in the order they came. The first are held in
// memory; past a budget the rest go to a file of no name and are read back
// as asked, so that an hour of play takes about the memory of a few minutes.
class FrameStore {
public:
    // About 9 MB of frames, held in memory: the plays of a test, a recording
    // of every third frame for a minute, never touch the disk, and an hour
    // is held to the memory of the frames' own records.
    static constexpr std::size_t kHeldFrames = 1024;

    // Frames past `held` go to a file of no name in `folder` (empty: the
    // system's folder for temporary files).
    FrameStore(int width, int height, std::size_t held = kHeldFrames,
               std::filesystem::path folder = {});

    // Throws io::FileError naming the folder where a frame cannot be kept.
    void Add(PlaneFrame frame);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Frame t, from any thread; what it points to stays while it is held.
    // A frame from the file is read back whole (io::FileError if it cannot).
    std::shared_ptr<const PlaneFrame> operator[](std::size_t t) const;

private:
    std::shared_ptr<const PlaneFrame> ReadBack(std::size_t t) const;
    off_t OffsetOf(std::size_t t) const;
    // The folder named, with the system's reason.
    io::FileError Unkept(const io::FileError& error) const;

    int width_, height_;
    std::size_t held_, size_ = 0;
    std::filesystem::path folder_;
    std::vector<std::unique_ptr<const PlaneFrame>> inMemory_;
    io::UniqueFd file_;
    std::vector<std::uint64_t> planes_;  // a frame's, on their way to the file
    // Frames read back lately, at t modulo their count: threads that walk
    // frames in order, each at its own place, read each frame once.
    struct Cached {
        std::size_t t = 0;
        std::shared_ptr<const PlaneFrame> frame;
    };
    mutable std::mutex mutex_;
    mutable std::vector<Cached> cached_;
};

}  // namespace registration
