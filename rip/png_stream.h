#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rip {

// One PNG file of a stream, or a stretch of the stream that is not one.
struct StreamPicture {
    // The PNG file, signature to IEND, with its critical chunks only: the
    // others change nothing that is ripped, and are never kept.
    std::vector<std::byte> bytes;
    std::string damage;  // when not empty, why this stretch is no picture
};

// The PNG files of a stream of them written one after the other, as ffmpeg's
// image2pipe writes them, read from a file descriptor (usually standard input)
// until its end. Only the chunks' framing is read here, with the size in the
// header and the chunks' checksums: decoding checks the rest. Memory is
// bounded by what the largest picture Mosaro takes can need, and reading is
// linear in the bytes. After a damaged stretch the stream goes on at the next
// PNG signature, at once: a length that cannot be right is not waited for.
class PngStream {
public:
    PngStream(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

    // The next picture or damaged stretch, or nothing at the end of the stream.
    // Throws io::FileError when the stream cannot be read.
    std::optional<StreamPicture> Next();

private:
    // Whether `count` unread bytes are there, reading more as needed.
    bool Have(std::size_t count);
    const std::byte* Unread() const { return buffer_.data() + start_; }
    void Consume(std::size_t count) { start_ += count; }
    // Drops the bytes up to the next signature or the end; returns how many.
    std::size_t SkipToSignature();
    // Streams past `count` bytes of a chunk that is not kept; false when a
    // picture starts inside them (the length was wrong), left at its signature.
    bool SkipUnkept(std::uint64_t count);
    // Whether a picture's signature and header start at this unread byte.
    bool PictureStartsAt(std::size_t at);

    // A picture as far as its chunks have been taken.
    struct Reading {
        StreamPicture picture;
        std::uint64_t at = 8;  // where the next chunk starts in the picture
        std::uint64_t imageData = 0, mostImageData = 0;
        bool header = true;  // IHDR is next
    };
    enum class Taken { More, End, Damaged };
    // Takes a picture's next chunk: kept when critical, read past when not.
    // When the picture is damaged, `why` says why and the stream is at the
    // next signature.
    Taken TakeChunk(Reading& reading, std::string& why);
    // Goes on at the next signature, with `reason` as why.
    Taken Damage(std::string& why, std::string reason);

    int fd_;
    std::string name_;
    std::vector<std::byte> buffer_;
    std::size_t start_ = 0;  // where the unread bytes start in buffer_
    bool ended_ = false;
};

}  // namespace rip
