/*
 * Frames are kept by index in two places: those below held_ as objects in memory, later ones as
 * raw plane words in equal slots of one file. Add fills both in order, and operator[] lends the
 * first kind and reads back the second through a small cache. The mutex covers only that cache, so
 * adding must not overlap reading.
 */
#include "registration/frame_store.h"

#include <cerrno>
#include <cstring>
#include <span>

namespace registration {
namespace {

// Frames read back and kept a while: enough for every thread's walk to find
// the frames a few steps behind it.
constexpr std::size_t kCached = 512;
constexpr const char* kKeep = "keep the session's frames in";

std::span<std::byte> BytesOf(std::span<std::uint64_t> words) {
    return std::as_writable_bytes(words);
}

}  // namespace

FrameStore::FrameStore(int width, int height, std::size_t held, std::filesystem::path folder)
    : width_(width),
      height_(height),
      held_(held),
      folder_(std::move(folder)),
      planes_(PlaneFrame::PlaneWords(width, height)),
      cached_(kCached) {}

io::FileError FrameStore::Unkept(const io::FileError& error) const {
    return io::FileError::OfFolder(kKeep, folder_, error.Code() != 0 ? error.Code() : EIO);
}

off_t FrameStore::OffsetOf(std::size_t t) const {
    // Needs t >= held_, as the subtraction is unsigned: with 1024 held, frame 1024 starts at byte
    // 0 and frame 1026 two whole frames on.
    return static_cast<off_t>((t - held_) * planes_.size() * sizeof(std::uint64_t));
}

void FrameStore::Add(PlaneFrame frame) {
    if (size_ < held_) {
        inMemory_.push_back(std::make_unique<const PlaneFrame>(std::move(frame)));
        ++size_;
        return;
    }
    frame.CopyPlanes(planes_);
    try {
        if (!file_) {
            if (folder_.empty()) folder_ = std::filesystem::temp_directory_path();
            file_ = io::OpenUnnamedFile(folder_);
        }
        io::WriteAt(file_.Get(), BytesOf(planes_), OffsetOf(size_), folder_);
    } catch (const io::FileError& error) {
        throw Unkept(error);
    }
    // Counted only once written: after a throw, the next frame added takes the same slot.
    ++size_;
}

std::shared_ptr<const PlaneFrame> FrameStore::operator[](std::size_t t) const {
    // A frame in memory is lent, not shared: no count to keep.
    if (t < held_) return {std::shared_ptr<const PlaneFrame>(), inMemory_[t].get()};
    // With 512 slots, frames 1024 and 1536 share slot 0, the later read replacing the earlier.
    Cached& slot = cached_[t % cached_.size()];
    {
        const std::lock_guard lock(mutex_);
        if (slot.frame && slot.t == t) return slot.frame;
    }
    // Read with the lock released, so a slow read holds up no other thread; two that miss the same
    // frame together each read it.
    std::shared_ptr<const PlaneFrame> frame = ReadBack(t);
    const std::lock_guard lock(mutex_);
    slot = {t, frame};
    return frame;
}

std::shared_ptr<const PlaneFrame> FrameStore::ReadBack(std::size_t t) const {
    std::vector<std::uint64_t> planes(planes_.size());
    std::size_t got = 0;
    try {
        got = io::ReadAt(file_.Get(), BytesOf(planes), OffsetOf(t), folder_);
    } catch (const io::FileError& error) {
        throw Unkept(error);
    }
    // Cut short: the file was changed under us.
    if (got != planes.size() * sizeof(std::uint64_t))
        throw io::FileError::OfFolder(kKeep, folder_, EIO);
    return std::make_shared<const PlaneFrame>(PlaneFrame::FromPlanes(planes, width_, height_));
}

}  // namespace registration
