#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace io {

// A data file that could not be read or written; the message names the file
// and the system's reason, e.g. "Cannot write mosaro.bin: Permission denied".
class FileError : public std::runtime_error {
public:
    FileError(const char* action, const std::filesystem::path& file, int error);
    // A reason of our own, such as "not a regular file"; Code() is then 0.
    FileError(const char* action, const std::filesystem::path& file, const std::string& reason);
    // Names a folder whole ("/tmp"), where its last part alone says little.
    static FileError OfFolder(const char* action, const std::filesystem::path& folder, int error);
    int Code() const { return code_; }
    // The reason alone: the system's words for Code(), or our own.
    const std::string& Reason() const { return reason_; }

private:
    struct Shown {
        std::string name;
    };
    FileError(const char* action, const Shown& shown, int error, const std::string& reason);
    int code_;
    std::string reason_;
};

inline constexpr const char* kNotRegularFile = "not a regular file";

// Owns an open file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release();

private:
    int fd_ = -1;
};

// Each call below retries on EINTR and throws FileError naming `file` on failure.
// OpenFile opens `path`; messages name `file`, which is usually the same. It
// never blocks on a FIFO or a device, and refuses anything but a regular file
// ("Is a directory", "not a regular file"): a data file or a screenshot is
// always one. With O_DIRECTORY it opens a directory.
UniqueFd OpenFile(const std::filesystem::path& path, int flags, const char* action,
                  const std::filesystem::path& file);
inline UniqueFd OpenFile(const std::filesystem::path& file, int flags, const char* action) {
    return OpenFile(file, flags, action, file);
}
void WriteAt(int fd, std::span<const std::byte> bytes, off_t offset,
             const std::filesystem::path& file);
// Reads up to bytes.size() bytes, fewer only at the end of the file.
std::size_t ReadAt(int fd, std::span<std::byte> bytes, off_t offset,
                   const std::filesystem::path& file);
off_t FileSize(int fd, const std::filesystem::path& file);
void SyncFile(int fd, const std::filesystem::path& file);
void CloseFile(UniqueFd fd, const std::filesystem::path& file);

// A file of no name in `folder`, to read and write (O_TMPFILE, or a name
// removed at once where the file system has none): nothing of it stays once
// it is closed, whether the process ends or is killed.
UniqueFd OpenUnnamedFile(const std::filesystem::path& folder);

// The whole file, or nothing when it does not exist.
std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& file);

// Replaces `file` with `bytes` through a temporary file in the same directory,
// so the file is never seen half-written. Temporary files of `file` left by
// processes that no longer exist (killed while writing) are removed first.
void ReplaceFile(const std::filesystem::path& file, std::span<const std::byte> bytes);

// A file's new bytes, written beside it, that take their place only at
// Commit(): files that must change together are each staged first, synced
// (SyncFileSystemOf, once for all), then put in place in the order that
// keeps what a reader sees whole. Dropped uncommitted, the new bytes are
// removed and the file stays as it was.
class StagedFile {
public:
    StagedFile(const std::filesystem::path& file, std::span<const std::byte> bytes);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();
    void Commit();

private:
    std::filesystem::path file_, temporary_;
};

// Makes the renames and removals in the folder that holds `file` durable.
void SyncFolderOf(const std::filesystem::path& file);
// Makes everything written to the file system that holds `file`'s folder
// durable at once: one journal commit for many staged files, not one each.
void SyncFileSystemOf(const std::filesystem::path& file);

}  // namespace io
