#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <cstdint>
#include <span>
#include <vector>

#include "tileset/stored_blocks.h"
#include "tileset/tileset_file.h"

namespace tileset {

// Many captures merged one after another into one tile set, as the plain merge
// would, reading the tile set once. The lock is held only while the tile set is
// read and while each capture is merged, so other rips (the window's too) get
// their turns in between; the blocks they append meanwhile are indexed at the
// next merge. Each capture's new blocks are appended at once, so a killed run
// keeps the captures merged so far; they are synced to disk by the first merge
// a second or more after the last sync, and by Finish().
class MergeSession {
public:
    // Throws io::FileError when the tile set cannot be opened, locked or read.
    // `onBusy` is called before each wait for another holder of the lock.
    explicit MergeSession(const std::filesystem::path& directory = {},
                          const std::function<void()>& onBusy = {});
    ~MergeSession();
    MergeSession(const MergeSession&) = delete;
    MergeSession& operator=(const MergeSession&) = delete;

    // Appends the capture's new blocks and returns how many there were. After an
    // io::FileError from here or Finish() the session is done with.
    std::size_t Merge(std::span<const std::byte> capture);
    // The number in the tile set of each of a merged capture's blocks, in the
    // capture's order: block n is the tile set's bytes n * 64 on.
    std::vector<std::uint32_t> Numbers(std::span<const std::byte> capture) const;
    std::size_t BlockCount() const { return file_.BlockCount(); }
    // The tile set's blocks as this session last read them, a chunk at a time.
    template <class Visit>
    void ForEachStored(const Visit& visit) const {
        stored_.ForEachChunk(visit);
    }
    // Whether the tile set held the block when this session last had the lock.
    bool Holds(std::span<const std::byte, io::kBlockBytes> block) const {
        return stored_.Contains(block);
    }

    // Makes every appended block durable; throws io::FileError.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;

    // Takes the lock and indexes what other merges appended since it was let go.
    void Lock();
    void Index(std::size_t first, std::size_t end);
    void Sync();

    LockWait wait_;
    TileSetFile file_;
    StoredBlocks stored_;
    Clock::time_point synced_ = Clock::now();
};

}  // namespace tileset
