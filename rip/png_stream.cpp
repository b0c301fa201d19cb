#include "rip/png_stream.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "capture/picture_size.h"
#include "io/formats.h"
#include "io/message.h"
#include "io/posix_file.h"

namespace rip {
namespace {

using io::Message;

constexpr auto& kSignature = io::kPngSignature;
constexpr std::size_t kChunkHead = 8;    // length and type
constexpr std::size_t kChunkCheck = 4;   // the CRC after the data
constexpr std::size_t kHeaderData = 13;  // IHDR's
constexpr std::uint32_t kLongestChunk = 0x7FFFFFFF;
constexpr std::size_t kReadSize = std::size_t{1} << 16;
// At most this much is asked of one read, so that zero-filling the buffer
// for a read that returns less (a pipe) costs no more than the bytes read.
constexpr std::size_t kMostRead = std::size_t{1} << 20;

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

bool TypeIs(const std::byte* head, const char* type) {
    return std::memcmp(head + 4, type, 4) == 0;
}

// A chunk whose type starts with a small letter is ancillary: the decoder
// strips what it could say (transparency, gamma, text) from what it gives.
bool Ancillary(const std::byte* head) {
    return (std::to_integer<unsigned char>(head[4]) & 0x20) != 0;
}

// The most image data a picture of this header can need: its rows filtered
// (one byte a row, up to seven passes interlaced) and stored by zlib without
// compression, which adds 5 bytes a block of 65,535 and 6 in all.
std::uint64_t MostImageData(const std::byte* header) {
    const std::uint64_t width = BigEndian(header), height = BigEndian(header + 4);
    const std::uint64_t depth = std::to_integer<std::uint64_t>(header[8]);
    const std::uint64_t channels = std::array<std::uint64_t, 7>{
        1, 4, 3, 1, 2, 4, 4}[std::min<std::size_t>(std::to_integer<std::size_t>(header[9]), 6)];
    const std::uint64_t rows = height * (1 + (width * depth * channels + 7) / 8) + 14 * height;
    return rows + rows / 65535 * 5 + 5 + 6 + 64;
}

// The most that any picture Mosaro takes can need: 8 bytes a pixel and a
// filter byte a row, stored.
constexpr std::uint64_t kMostImageData = 10 * static_cast<std::uint64_t>(capture::kMostPixels);

constexpr const char* kCutShort = "the stream ends inside a PNG picture";

// Why a picture of this header is refused for its size; nothing when it is not.
std::string TooLarge(const std::byte* header) {
    const std::uint64_t width = BigEndian(header), height = BigEndian(header + 4);
    if (capture::WithinPixelLimit(static_cast<long long>(width), static_cast<long long>(height)))
        return {};
    return Message("the picture is %llu x %llu pixels; Mosaro takes at most %lld pixels",
                   static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                   capture::kMostPixels);
}

}  // namespace

bool PngStream::Have(std::size_t count) {
    while (buffer_.size() - start_ < count && !ended_) {
        if (start_ > 0 && start_ >= buffer_.size() / 2) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
            start_ = 0;
        }
        const std::size_t size = buffer_.size();
        const std::size_t wanted = count - (size - start_);
        buffer_.resize(size + std::clamp(wanted, kReadSize, kMostRead));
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
    return buffer_.size() - start_ >= count;
}

bool PngStream::PictureStartsAt(std::size_t at) {
    if (!Have(at + kSignature.size() + kChunkHead)) return false;
    const std::byte* start = Unread() + at;
    return std::memcmp(start, kSignature.data(), kSignature.size()) == 0 &&
           BigEndian(start + kSignature.size()) == kHeaderData &&
           TypeIs(start + kSignature.size(), "IHDR");
}

std::size_t PngStream::SkipToSignature() {
    std::size_t skipped = 0;
    while (Have(kSignature.size())) {
        const std::size_t unread = buffer_.size() - start_;
        const auto* first = static_cast<const std::byte*>(
            std::memchr(Unread(), kSignature[0], unread - kSignature.size() + 1));
        if (first == nullptr) {
            // What cannot start a signature is let go, so that a long
            // stretch of other bytes never fills memory.
            const std::size_t gone = unread - kSignature.size() + 1;
            Consume(gone), skipped += gone;
            continue;
        }
        const auto at = static_cast<std::size_t>(first - Unread());
        Consume(at), skipped += at;
        if (std::memcmp(Unread(), kSignature.data(), kSignature.size()) == 0) return skipped;
        Consume(1), ++skipped;
    }
    skipped += buffer_.size() - start_;
    start_ = buffer_.size();
    return skipped;
}

bool PngStream::SkipUnkept(std::uint64_t count) {
    while (count > 0) {
        if (!Have(1)) return true;  // cut short: said at the next chunk
        const std::size_t here =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size() - start_));
        const auto* found =
            static_cast<const std::byte*>(std::memchr(Unread(), kSignature[0], here));
        if (found == nullptr) {
            Consume(here), count -= here;
            continue;
        }
        const auto at = static_cast<std::size_t>(found - Unread());
        if (PictureStartsAt(at)) {
            Consume(at);
            return false;
        }
        Consume(at + 1), count -= at + 1;
    }
    return true;
}

PngStream::Taken PngStream::Damage(std::string& why, std::string reason) {
    // A damaged picture's lengths cannot be trusted to find its end: the
    // next picture starts at the next signature.
    SkipToSignature();
    why = std::move(reason);
    return Taken::Damaged;
}

PngStream::Taken PngStream::TakeChunk(Reading& reading, std::string& why) {
    const std::string damagedHere = Message("damaged chunk at byte %llu of the picture",
                                            static_cast<unsigned long long>(reading.at));
    if (!Have(kChunkHead)) return Damage(why, kCutShort);
    const std::byte* head = Unread();
    const std::uint32_t length = BigEndian(head);
    if (length > kLongestChunk || !IsChunkType(head + 4) ||
        reading.header != (TypeIs(head, "IHDR") && length == kHeaderData))
        return Damage(why, damagedHere);
    reading.at += kChunkHead + length + kChunkCheck;
    if (Ancillary(head)) {
        Consume(kChunkHead);
        if (SkipUnkept(std::uint64_t{length} + kChunkCheck)) return Taken::More;
        why = damagedHere;  // at the next picture already
        return Taken::Damaged;
    }
    // Image data beyond what the header's size can need is a wrong length:
    // not waited for.
    if (TypeIs(head, "IDAT")) reading.imageData += length;
    if (reading.imageData > (reading.header ? kMostImageData : reading.mostImageData) ||
        length > kMostImageData)
        return Damage(why,
                      damagedHere + Message(": %u bytes, more than the picture can need", length));
    const std::size_t whole = kChunkHead + length + kChunkCheck;
    if (!Have(whole)) return Damage(why, kCutShort);
    head = Unread();
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(head + 4), length + 4));
    if (crc != BigEndian(head + kChunkHead + length)) {
        Consume(kChunkHead);  // the next picture may start inside its data
        return Damage(why, damagedHere);
    }
    if (reading.header) {
        if (std::string refused = TooLarge(head + kChunkHead); !refused.empty()) {
            Consume(whole);
            return Damage(why, std::move(refused));
        }
        reading.mostImageData = MostImageData(head + kChunkHead);
    }
    reading.header = false;
    const bool end = TypeIs(head, "IEND");
    reading.picture.bytes.insert(reading.picture.bytes.end(), head, head + whole);
    Consume(whole);
    return end ? Taken::End : Taken::More;
}

std::optional<StreamPicture> PngStream::Next() {
    if (!Have(1)) return std::nullopt;
    if (!Have(kSignature.size()) ||
        std::memcmp(Unread(), kSignature.data(), kSignature.size()) != 0) {
        Consume(1);
        const std::size_t skipped = SkipToSignature() + 1;
        return StreamPicture{{}, Message("%zu bytes that are not a PNG picture", skipped)};
    }
    Reading reading;
    reading.picture.bytes.assign(Unread(), Unread() + kSignature.size());
    Consume(kSignature.size());
    for (;;) {
        std::string why;
        switch (TakeChunk(reading, why)) {
            case Taken::More:
                continue;
            case Taken::End:
                return std::move(reading.picture);
            case Taken::Damaged:
                return StreamPicture{{}, std::move(why)};
        }
    }
}

}  // namespace rip
