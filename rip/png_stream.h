#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rip {

// One PNG file of a stream, or a stretch of the stream that is not one.
struct StreamPicture {
    std::vector<std::byte> bytes;  // the whole PNG file, signature to IEND
    std::string damage;            // when not empty, why this stretch is no picture
};

// The PNG files of a stream of them written one after the other, as ffmpeg's
// image2pipe writes them, read from a file descriptor (usually standard input)
// until its end. Only the chunks' framing is read here: decoding checks the
// rest. After a damaged stretch the stream goes on at the next PNG signature.
class PngStream {
public:
    PngStream(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

    // The next picture or damaged stretch, or nothing at the end of the stream.
    // Throws io::FileError when the stream cannot be read.
    std::optional<StreamPicture> Next();

private:
    // Whether `count` bytes from `at` (relative to the unread start) are there,
    // reading more as needed.
    bool Have(std::size_t at, std::size_t count);
    bool SignatureAt(std::size_t at) const;
    // Drops the bytes up to the next signature from `from`, or to the end of
    // the stream; returns how many.
    std::size_t Skip(std::size_t from);
    StreamPicture Damaged(std::string why);

    int fd_;
    std::string name_;
    std::vector<std::byte> buffer_;
    std::size_t start_ = 0;  // where the unread bytes start in buffer_
    bool ended_ = false;
};

}  // namespace rip
