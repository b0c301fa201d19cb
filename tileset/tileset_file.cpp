#include "tileset/tileset_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "io/formats.h"

namespace tileset {
namespace {

using io::FileError;
using io::kBlockBytes;

// Reads fastest here at this size, which also keeps the merge's memory flat.
constexpr std::size_t kScanChunkBlocks = 4 * 1024;

int Flock(int fd, int operation) {
    int locked;
    do locked = ::flock(fd, operation);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}

// Tries again every few milliseconds until `most` has passed: flock() itself
// cannot wait for a while and then give up.
int FlockWithin(int fd, int operation, std::chrono::milliseconds most) {
    constexpr auto kRetry = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + most;
    int error = EWOULDBLOCK;
    while (error == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kRetry);
        error = Flock(fd, operation | LOCK_NB);
    }
    return error;
}

void Lock(int fd, int operation, const std::filesystem::path& path, const LockWait& wait) {
    int error = Flock(fd, operation | LOCK_NB);
    if (error == EWOULDBLOCK) {
        if (wait.onBusy) wait.onBusy();
        error = wait.most ? FlockWithin(fd, operation, *wait.most) : Flock(fd, operation);
        if (error == EWOULDBLOCK) throw TileSetBusy();
    }
    if (error != 0) throw FileError("lock", path, error);
}

}  // namespace

TileSetBusy::TileSetBusy()
    : std::runtime_error(std::string(kTileSetFileName) + " is in use by another rip; try again") {}

TileSetFile::TileSetFile(const std::filesystem::path& directory, const LockWait& wait)
    : directory_(directory.empty() ? "." : directory), path_(directory / kTileSetFileName) {
    try {
        fd_ = io::OpenFile(path_, O_RDWR, "open");
    } catch (const FileError& error) {
        if (error.Code() != ENOENT) throw;
        // Only a missing file starts an empty tile set; a new file's directory
        // entry must be synced too before a merge counts as durable.
        fd_ = io::OpenFile(path_, O_RDWR | O_CREAT, "create");
        created_ = true;
    }
    Lock(fd_.Get(), LOCK_EX, path_, wait);
    size_ = io::FileSize(fd_.Get(), path_);
    blockCount_ = static_cast<std::size_t>(size_) / kBlockBytes;
    synced_ = static_cast<off_t>(blockCount_ * kBlockBytes);
}

void TileSetFile::Unlock() noexcept {
    ::flock(fd_.Get(), LOCK_UN);
}

TileSetFile::Grown TileSetFile::Relock(const LockWait& wait) {
    Lock(fd_.Get(), LOCK_EX, path_, wait);
    const std::size_t before = blockCount_;
    size_ = io::FileSize(fd_.Get(), path_);
    blockCount_ = static_cast<std::size_t>(size_) / kBlockBytes;
    const auto whole = static_cast<off_t>(blockCount_ * kBlockBytes);
    if (blockCount_ != before) othersSinceSync_ = true;
    if (blockCount_ < before) {
        synced_ = std::min(synced_, whole);
        return {0, blockCount_, true};
    }
    return {before, blockCount_, false};
}

void TileSetFile::Scan(std::size_t first, std::size_t end,
                       const std::function<bool(std::span<const std::byte>)>& visit) const {
    end = std::min(end, blockCount_);
    if (first >= end) return;
    // No bigger than the blocks asked for: a merge asks for none or a few.
    std::vector<std::byte> chunk(std::min(kScanChunkBlocks, end - first) * kBlockBytes);
    for (std::size_t block = first; block < end;) {
        const std::size_t blocks = std::min(kScanChunkBlocks, end - block);
        const auto wanted = std::span(chunk).first(blocks * kBlockBytes);
        const off_t at = static_cast<off_t>(block * kBlockBytes);
        if (io::ReadAt(fd_.Get(), wanted, at, path_) < wanted.size())
            throw FileError("read", path_, EIO);  // shrank under our lock
        if (!visit(wanted)) return;
        block += blocks;
    }
}

void TileSetFile::Append(std::span<const std::byte> blocks) {
    AppendUnsynced(blocks);
    Sync();
}

void TileSetFile::AppendUnsynced(std::span<const std::byte> blocks) {
    const off_t whole = static_cast<off_t>(blockCount_ * kBlockBytes);
    const std::size_t appended = blocks.size() / kBlockBytes * kBlockBytes;
    if (size_ == whole && appended == 0) return;
    if (size_ != whole && ::ftruncate(fd_.Get(), whole) != 0)
        throw FileError("write", path_, errno);
    size_ = whole;
    synced_ = std::min(synced_, whole);
    dirty_ = true;
    try {
        io::WriteAt(fd_.Get(), blocks.first(appended), whole, path_);
    } catch (const FileError&) {
        // Leave no partial block behind; the old whole blocks were never touched.
        if (::ftruncate(fd_.Get(), whole) == 0) ::fsync(fd_.Get());
        throw;
    }
    size_ += static_cast<off_t>(appended);
    blockCount_ += appended / kBlockBytes;
}

void TileSetFile::Sync() {
    if (!dirty_) return;
    try {
        io::SyncFile(fd_.Get(), path_);
    } catch (const FileError&) {
        // What the disk refused may be lost; keep only what was safe before,
        // unless other merges' blocks stand after it: those are not ours to cut.
        if (!othersSinceSync_ && ::ftruncate(fd_.Get(), synced_) == 0) {
            ::fsync(fd_.Get());
            size_ = synced_;
            blockCount_ = static_cast<std::size_t>(synced_) / kBlockBytes;
        }
        throw;
    }
    if (created_) SyncDirectory();
    created_ = false;
    dirty_ = false;
    othersSinceSync_ = false;
    synced_ = size_;
}

void TileSetFile::SyncDirectory() const {
    const io::UniqueFd directory = io::OpenFile(directory_, O_RDONLY | O_DIRECTORY, "write", path_);
    io::SyncFile(directory.Get(), path_);
}

std::vector<std::byte> ReadTileSet(const std::filesystem::path& directory, const LockWait& wait) {
    const auto path = directory / kTileSetFileName;
    const io::UniqueFd fd = io::OpenFile(path, O_RDONLY, "read");
    Lock(fd.Get(), LOCK_SH, path, wait);
    std::vector<std::byte> blocks(static_cast<std::size_t>(io::FileSize(fd.Get(), path)));
    blocks.resize(io::ReadAt(fd.Get(), blocks, 0, path) / kBlockBytes * kBlockBytes);
    return blocks;
}

}  // namespace tileset
