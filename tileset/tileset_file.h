#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "io/formats.h"
#include "io/posix_file.h"

namespace tileset {

using io::kTileSetFileName;

// How to wait when another merge holds the tile set's lock.
struct LockWait {
    std::function<void()> onBusy = {};  // called once, before waiting
    // Give up after this long with TileSetBusy; without it, wait as long as it takes.
    std::optional<std::chrono::milliseconds> most = {};
};

// The lock was not had within LockWait::most; nothing was read or written.
class TileSetBusy : public std::runtime_error {
public:
    TileSetBusy();
};

// The tile-set file, opened (created when missing) and locked exclusively for
// this object's lifetime, so that two merges into one directory take turns.
// Old whole blocks are never rewritten: new blocks are appended after them, so
// a failure or a kill at any moment leaves at least the old tile set.
class TileSetFile {
public:
    // Throws io::FileError when the file cannot be opened, locked or read, and
    // TileSetBusy when `wait` gives up.
    explicit TileSetFile(const std::filesystem::path& directory = {}, const LockWait& wait = {});

    std::size_t BlockCount() const { return blockCount_; }

    // Lets other merges in; the file stays open for Relock().
    void Unlock() noexcept;
    // Takes the lock again. Other merges may have appended whole blocks
    // meanwhile: they are [first, end). When the file has fewer whole blocks
    // than before (cut by hand), every block is new to this object: first is 0
    // and `restarted` is set.
    struct Grown {
        std::size_t first, end;
        bool restarted;
    };
    Grown Relock(const LockWait& wait = {});

    // Streams the stored whole blocks [first, end) in chunks, stopping early when
    // `visit` returns false. Safe to call from several threads at once.
    void Scan(std::size_t first, std::size_t end,
              const std::function<bool(std::span<const std::byte>)>& visit) const;

    // Drops a partial tail, appends whole `blocks` and makes them durable. On
    // failure the file is cut back to its old whole blocks and FileError is thrown.
    void Append(std::span<const std::byte> blocks);

    // The same without waiting for the disk: the blocks survive the process
    // being killed at once, and a crash of the machine only after Sync().
    void AppendUnsynced(std::span<const std::byte> blocks);
    void Sync();

private:
    void SyncDirectory() const;

    std::filesystem::path directory_;
    std::filesystem::path path_;
    io::UniqueFd fd_;
    bool created_ = false;
    bool dirty_ = false;           // changed since the last sync
    bool othersSinceSync_ = false;  // another merge appended after our last sync
    off_t size_ = 0;
    off_t synced_ = 0;  // whole blocks known to be on disk
    std::size_t blockCount_ = 0;
};

// The whole blocks of the tile set in `directory`, read under a shared lock so
// that no merge is seen half-way. Throws io::FileError, also when missing.
std::vector<std::byte> ReadTileSet(const std::filesystem::path& directory = {},
                                   const LockWait& wait = {});

}  // namespace tileset
