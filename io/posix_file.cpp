/*
 * Wraps POSIX file calls so that failures become FileErrors and descriptors close themselves. New
 * contents go through WriteTemporary(), which clears leftovers, writes a file beside the target
 * and closes it; Rename() then puts it in place, at once for ReplaceFile() or at Commit() for a
 * StagedFile. Neither step syncs: a caller that needs the change to survive a crash syncs the data
 * before the rename and the folder after it.
 */
#include "io/posix_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "io/message.h"

namespace io {
namespace fs = std::filesystem;

// Shows the last part of the path alone; wrapping it in Shown picks the private constructor, which
// builds the message for all of them.
FileError::FileError(const char* action, const fs::path& file, int error)
    : FileError(action, Shown{file.filename()}, error, std::strerror(error)) {}

FileError::FileError(const char* action, const fs::path& file, const std::string& reason)
    : FileError(action, Shown{file.filename()}, 0, reason) {}

FileError FileError::OfFolder(const char* action, const fs::path& folder, int error) {
    return FileError(action, Shown{folder}, error, std::strerror(error));
}

FileError::FileError(const char* action, const Shown& shown, int error, const std::string& reason)
    : std::runtime_error(Message("Cannot %s %s: %s", action, shown.name.c_str(), reason.c_str())),
      code_(error),
      reason_(reason) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        // Release() leaves the other at -1, so just one owner closes the descriptor.
        fd_ = other.Release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

UniqueFd OpenFile(const fs::path& path, int flags, const char* action, const fs::path& file) {
    // A look before opening: a socket cannot be opened at all (ENXIO), and
    // what the name is (through any links) is the better reason. The check
    // after opening still holds if the name changes in between.
    struct stat before {};
    if (!(flags & O_DIRECTORY) && ::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode) &&
        !S_ISDIR(before.st_mode))
        throw FileError(action, file, kNotRegularFile);
    int fd;
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileError(action, file, errno);
    // Owned from here on, so each throw below closes it.
    UniqueFd owned(fd);
    // O_DIRECTORY made open() itself refuse anything else, so the file checks do not apply.
    if (flags & O_DIRECTORY) return owned;
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw FileError(action, file, errno);
    if (S_ISDIR(status.st_mode)) throw FileError(action, file, EISDIR);
    if (!S_ISREG(status.st_mode)) throw FileError(action, file, kNotRegularFile);
    // O_NONBLOCK was for the opening alone. F_SETFL ignores the access mode and creation flags, so
    // passing flags whole is fine.
    if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw FileError(action, file, errno);
    return owned;
}

void WriteAt(int fd, std::span<const std::byte> bytes, off_t offset, const fs::path& file) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw FileError("write", file, errno);
        // Without this, a write that takes nothing would repeat for ever; it is reported as a full
        // disk.
        if (written == 0) throw FileError("write", file, ENOSPC);
        // After 4 of 10 bytes, the other 6 go to offset + 4.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += written;
    }
}

std::size_t ReadAt(int fd, std::span<std::byte> bytes, off_t offset, const fs::path& file) {
    std::size_t total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + total, bytes.size() - total,
                                    offset + static_cast<off_t>(total));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileError("read", file, errno);
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

off_t FileSize(int fd, const fs::path& file) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw FileError("read", file, errno);
    if (S_ISDIR(status.st_mode)) throw FileError("read", file, EISDIR);
    return status.st_size;
}

void SyncFile(int fd, const fs::path& file) {
    if (::fsync(fd) != 0) throw FileError("write", file, errno);
}

// Takes the descriptor over, and releases it before close() so that the destructor does not close
// the same number again.
void CloseFile(UniqueFd fd, const fs::path& file) {
    // close() reports delayed write errors; EINTR must not be retried on Linux.
    if (::close(fd.Release()) != 0 && errno != EINTR) throw FileError("write", file, errno);
}

UniqueFd OpenUnnamedFile(const fs::path& folder) {
    constexpr const char* kAction = "open a file in";
    int fd;
    do fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) return UniqueFd(fd);
    // EOPNOTSUPP, EISDIR: a file system or kernel without unnamed files.
    if (errno != EOPNOTSUPP && errno != EISDIR) throw FileError::OfFolder(kAction, folder, errno);
    // mkostemp() overwrites the six X's in place, so the name must be a string of our own;
    // unlink() below needs the result.
    std::string name = (folder / ".mosaro.XXXXXX").native();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw FileError::OfFolder(kAction, folder, errno);
    UniqueFd owned(fd);
    if (::unlink(name.c_str()) != 0) throw FileError::OfFolder(kAction, folder, errno);
    return owned;
}

std::optional<std::vector<std::byte>> ReadWholeFile(const fs::path& file) {
    UniqueFd fd;
    try {
        fd = OpenFile(file, O_RDONLY, "read");
    } catch (const FileError& error) {
        // Only a missing file counts as nothing; one that exists but cannot be read still throws.
        if (error.Code() == ENOENT) return std::nullopt;
        throw;
    }
    std::vector<std::byte> bytes(static_cast<std::size_t>(FileSize(fd.Get(), file)));
    // A file that shrank since its size was taken gives fewer bytes; what was added since is not
    // read.
    bytes.resize(ReadAt(fd.Get(), bytes, 0, file));
    return bytes;
}

namespace {

// ".mosaro.bin.<pid>.tmp": the temporary file of `file` that process `pid` writes.
std::string TemporaryName(const fs::path& file, pid_t pid) {
    return "." + file.filename().native() + "." + std::to_string(pid) + ".tmp";
}

// A process killed while it replaced `file` leaves its temporary file behind.
void RemoveStaleTemporaries(const fs::path& file) {
    const std::string prefix = "." + file.filename().native() + ".";
    const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // With an error code instead of exceptions, a folder that cannot be listed ends the clean-up
    // without failing the write.
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().native();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        // ".mosaro.bin.4711.tmp" has 20 characters: less 12 of prefix and 4 of ending leaves
        // "4711". In ".mosaro.bin.tmp" the two overlap, the length wraps round to npos and "tmp"
        // is left, which the digit check refuses.
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - std::strlen(".tmp"));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits.size() > 9)
            continue;
        // At most nine digits, so the number fits a pid_t.
        const auto pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 sends nothing and only tests for the process. EPERM means that it lives under
        // another user, so its file stays; 0 would mean our own process group.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(entry->path().c_str());
    }
}

}  // namespace

namespace {

// Writes `bytes` to a new temporary file of `file` and returns its path.
fs::path WriteTemporary(const fs::path& file, std::span<const std::byte> bytes) {
    RemoveStaleTemporaries(file);
    fs::path temporary = file;
    // The same folder keeps rename() within one file system. The name depends on the target and
    // process alone, so a process may stage just one version of a file at a time.
    temporary.replace_filename(TemporaryName(file, ::getpid()));
    UniqueFd fd = OpenFile(temporary, O_WRONLY | O_CREAT | O_TRUNC, "write", file);
    try {
        WriteAt(fd.Get(), bytes, 0, file);
        // Closed before any rename, so that a delayed write error still leaves the old file in
        // place.
        CloseFile(std::move(fd), file);
    } catch (const FileError&) {
        ::unlink(temporary.c_str());
        throw;
    }
    return temporary;
}

void Rename(const fs::path& temporary, const fs::path& file) {
    if (::rename(temporary.c_str(), file.c_str()) == 0) return;
    // Kept because unlink() may change errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    throw FileError("write", file, error);
}

}  // namespace

void ReplaceFile(const fs::path& file, std::span<const std::byte> bytes) {
    Rename(WriteTemporary(file, bytes), file);
}

StagedFile::StagedFile(const fs::path& file, std::span<const std::byte> bytes)
    : file_(file), temporary_(WriteTemporary(file, bytes)) {}

// Empties the other's path explicitly, as a moved-from path need not be empty and its destructor
// would then remove our file.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : file_(std::move(other.file_)), temporary_(std::exchange(other.temporary_, {})) {}

StagedFile::~StagedFile() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void StagedFile::Commit() {
    // Emptied first, since Rename() removes the temporary file itself on failure; the destructor
    // then has nothing to do. Commit once only: a second call has no file to rename and throws.
    Rename(std::exchange(temporary_, {}), file_);
}

namespace {

UniqueFd OpenFolderOf(const fs::path& file) {
    // A bare name such as "mosaro.bin" has no parent path; its folder is the working directory.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    return OpenFile(folder, O_RDONLY | O_DIRECTORY, "write", file);
}

}  // namespace

void SyncFolderOf(const fs::path& file) {
    // The unnamed UniqueFd lives to the end of the statement, so the folder is open during the
    // sync.
    SyncFile(OpenFolderOf(file).Get(), file);
}

void SyncFileSystemOf(const fs::path& file) {
    if (::syncfs(OpenFolderOf(file).Get()) != 0) throw FileError("write", file, errno);
}

}  // namespace io
