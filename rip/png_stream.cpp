#include "rip/png_stream.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "io/message.h"
#include "io/posix_file.h"

namespace rip {
namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkFraming = 12;  // length, type and CRC
constexpr std::uint32_t kLongestChunk = 0x7FFFFFFF;
// No picture we can rip comes near this; a stream claiming more is damaged,
// and is never held in memory.
constexpr std::size_t kLargestPicture = std::size_t{256} << 20;
constexpr std::size_t kReadSize = std::size_t{1} << 16;

std::uint32_t BigEndian(const std::byte* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | std::to_integer<std::uint32_t>(at[i]);
    return value;
}

bool IsChunkType(const std::byte* at) {
    return std::all_of(at, at + 4, [](std::byte b) {
        const auto c = std::to_integer<unsigned char>(b);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

}  // namespace

bool PngStream::Have(std::size_t at, std::size_t count) {
    while (buffer_.size() - start_ < at + count && !ended_) {
        if (start_ > 0 && start_ >= buffer_.size() / 2) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
            start_ = 0;
        }
        const std::size_t size = buffer_.size();
        buffer_.resize(size + std::max(kReadSize, at + count - (size - start_)));
        ssize_t got;
        do got = ::read(fd_, buffer_.data() + size, buffer_.size() - size);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            buffer_.resize(size);
            throw io::FileError("read", name_, errno);
        }
        buffer_.resize(size + static_cast<std::size_t>(got));
        ended_ = got == 0;
    }
    return buffer_.size() - start_ >= at + count;
}

bool PngStream::SignatureAt(std::size_t at) const {
    return std::memcmp(buffer_.data() + start_ + at, kSignature.data(), kSignature.size()) == 0;
}

std::size_t PngStream::Skip(std::size_t from) {
    std::size_t skipped = 0, at = from;
    for (;;) {
        if (!Have(at, kSignature.size())) {
            skipped += buffer_.size() - start_;
            start_ = buffer_.size();
            return skipped;
        }
        if (SignatureAt(at)) {
            start_ += at;
            return skipped + at;
        }
        // What cannot start a signature is let go, so that a long stretch
        // of other bytes never fills memory.
        if (++at > kReadSize) start_ += at, skipped += at, at = 0;
    }
}

StreamPicture PngStream::Damaged(std::string why) {
    // A damaged picture's lengths cannot be trusted to find its end: the
    // next picture starts at the next signature.
    Skip(1);
    return {{}, std::move(why)};
}

std::optional<StreamPicture> PngStream::Next() {
    if (!Have(0, 1)) return std::nullopt;
    if (!Have(0, kSignature.size()) || !SignatureAt(0)) {
        const std::size_t skipped = Skip(1);
        return StreamPicture{{}, io::Message("%zu bytes that are not a PNG picture", skipped)};
    }
    constexpr const char* kCutShort = "the stream ends inside a PNG picture";
    for (std::size_t at = kSignature.size();;) {
        if (!Have(at, kChunkFraming - 4)) return Damaged(kCutShort);
        const std::byte* chunk = buffer_.data() + start_ + at;
        const std::uint32_t length = BigEndian(chunk);
        if (length > kLongestChunk || !IsChunkType(chunk + 4))
            return Damaged(io::Message("damaged chunk at byte %zu of the picture", at));
        const bool end = std::memcmp(chunk + 4, "IEND", 4) == 0;
        const std::size_t after = at + kChunkFraming + length;
        if (after > kLargestPicture) return Damaged("a PNG picture of more than 256 MB");
        if (!Have(after - 1, 1)) return Damaged(kCutShort);
        at = after;
        if (end) {
            const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(start_);
            StreamPicture picture{{first, first + static_cast<std::ptrdiff_t>(at)}, ""};
            start_ += at;
            return picture;
        }
    }
}

}  // namespace rip
