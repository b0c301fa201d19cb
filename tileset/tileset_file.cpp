#include "tileset/tileset_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "capture/mode.h"

namespace tileset {
namespace {

using capture::FileError;
using capture::kBlockBytes;

// Reads fastest here at this size, which also keeps the merge's memory flat.
constexpr std::size_t kChunkBlocks = 4 * 1024;

}  // namespace

TileSetFile::TileSetFile(const std::filesystem::path& directory)
    : directory_(directory.empty() ? "." : directory), path_(directory / kTileSetFileName) {
    try {
        fd_ = capture::OpenFile(path_, O_RDWR, "open");
    } catch (const FileError& error) {
        if (error.Code() != ENOENT) throw;
        // Only a missing file starts an empty tile set; a new file's directory
        // entry must be synced too before a merge counts as durable.
        fd_ = capture::OpenFile(path_, O_RDWR | O_CREAT, "create");
        created_ = true;
    }
    int locked;
    do locked = ::flock(fd_.Get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) throw FileError("lock", path_, errno);
    size_ = capture::FileSize(fd_.Get(), path_);
    blockCount_ = static_cast<std::size_t>(size_) / kBlockBytes;
}

void TileSetFile::Scan(std::size_t first, std::size_t end,
                       const std::function<bool(std::span<const std::byte>)>& visit) const {
    std::vector<std::byte> chunk(kChunkBlocks * kBlockBytes);
    end = std::min(end, blockCount_);
    for (std::size_t block = first; block < end;) {
        const std::size_t blocks = std::min(kChunkBlocks, end - block);
        const auto wanted = std::span(chunk).first(blocks * kBlockBytes);
        const off_t at = static_cast<off_t>(block * kBlockBytes);
        if (capture::ReadAt(fd_.Get(), wanted, at, path_) < wanted.size())
            throw FileError("read", path_, EIO);  // shrank under our lock
        if (!visit(wanted)) return;
        block += blocks;
    }
}

void TileSetFile::Append(std::span<const std::byte> blocks) {
    const off_t whole = static_cast<off_t>(blockCount_ * kBlockBytes);
    const std::size_t appended = blocks.size() / kBlockBytes * kBlockBytes;
    if (size_ == whole && appended == 0) return;
    if (size_ != whole && ::ftruncate(fd_.Get(), whole) != 0)
        throw FileError("write", path_, errno);
    size_ = whole;
    try {
        capture::WriteAt(fd_.Get(), blocks.first(appended), whole, path_);
        capture::SyncFile(fd_.Get(), path_);
    } catch (const FileError&) {
        // Leave no partial block behind; the old whole blocks were never touched.
        if (::ftruncate(fd_.Get(), whole) == 0) ::fsync(fd_.Get());
        throw;
    }
    if (created_) SyncDirectory();
    created_ = false;
    size_ += static_cast<off_t>(appended);
    blockCount_ += appended / kBlockBytes;
}

void TileSetFile::SyncDirectory() const {
    const capture::UniqueFd directory =
        capture::OpenFile(directory_, O_RDONLY | O_DIRECTORY, "write", path_);
    capture::SyncFile(directory.Get(), path_);
}

}  // namespace tileset
