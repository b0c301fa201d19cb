#include "video/matroska_checks.h"

#include <fcntl.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>

namespace video {
namespace {

// EBML's element IDs, with their length marker bits, as the format writes them.
constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kCrc32 = 0xBF;
constexpr std::size_t kCrcBytes = 4;
// An ID is 1 to 4 bytes, a size 1 to 8: a header is at most 12.
constexpr std::size_t kLongestHeader = 12;
constexpr std::size_t kReadPiece = 1 << 20;

// A variable-length number at `bytes`: its length from the leading zeros of
// its first byte; with `keepMarker`, as an ID, the marker bit kept. None
// when it is longer than `most` bytes or than what was read.
struct Number {
    std::uint64_t value;
    std::size_t length;
    bool unknown;  // a size of all ones: "until the parent ends"
};
std::optional<Number> ReadNumber(std::span<const std::byte> bytes, std::size_t most,
                                 bool keepMarker) {
    if (bytes.empty()) return std::nullopt;
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    const auto length = static_cast<std::size_t>(std::countl_zero(first)) + 1;
    if (first == 0 || length > most || length > bytes.size()) return std::nullopt;
    std::uint64_t value = keepMarker ? first : first & (0xFFu >> length);
    bool ones = value == (0xFFu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
        ones = ones && static_cast<std::uint8_t>(bytes[i]) == 0xFF;
    }
    return Number{value, length, !keepMarker && ones};
}

}  // namespace

MatroskaChecks::MatroskaChecks(const std::filesystem::path& path) : path_(path) {
    try {
        fd_ = io::OpenFile(path, O_RDONLY, "read");
        const std::optional<Element> header = ElementAt(0);
        if (!header || header->id != kEbmlHeader) return;
        const std::optional<Element> segment = ElementAt(header->data + header->size);
        if (!segment || segment->id != kSegment) return;
        next_ = segment->data;
        end_ = std::min(segment->data + segment->size, io::FileSize(fd_.Get(), path));
        done_ = false;
    } catch (const io::FileError&) {
        // Not to be read here: libavformat will say so, or read it alone.
    }
}

std::optional<MatroskaChecks::Element> MatroskaChecks::ElementAt(std::int64_t at) {
    std::array<std::byte, kLongestHeader> header;
    const std::size_t read = io::ReadAt(fd_.Get(), header, at, path_);
    const std::span<const std::byte> bytes(header.data(), read);
    const std::optional<Number> id = ReadNumber(bytes, 4, true);
    if (!id) return std::nullopt;
    const std::optional<Number> size = ReadNumber(bytes.subspan(id->length), 8, false);
    if (!size) return std::nullopt;
    const auto data = at + static_cast<std::int64_t>(id->length + size->length);
    // An element of unknown size (a live stream's) ends where its parent
    // does: nothing after it can be stepped to.
    const std::int64_t length =
        size->unknown ? -1
                      : static_cast<std::int64_t>(std::min<std::uint64_t>(size->value, 1ull << 62));
    return Element{static_cast<std::uint32_t>(id->value), data, length};
}

bool MatroskaChecks::SumHolds(const Element& cluster) {
    const std::optional<Element> crc = ElementAt(cluster.data);
    if (!crc || crc->id != kCrc32 || crc->size != static_cast<std::int64_t>(kCrcBytes))
        return true;  // no sum to check
    std::array<std::byte, kCrcBytes> stored;
    if (io::ReadAt(fd_.Get(), stored, crc->data, path_) != kCrcBytes) return false;
    std::uint32_t expected = 0;  // little-endian, unlike the rest of EBML
    for (std::size_t i = kCrcBytes; i-- > 0;)
        expected = expected << 8 | static_cast<std::uint8_t>(stored[i]);
    std::vector<std::byte> piece(kReadPiece);
    uLong sum = crc32(0, nullptr, 0);
    const std::int64_t end = cluster.data + cluster.size;
    for (std::int64_t at = crc->data + crc->size; at < end;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(end - at, kReadPiece));
        const std::size_t read = io::ReadAt(fd_.Get(), std::span(piece).first(want), at, path_);
        if (read == 0) return false;  // cut short: the rest is lost
        sum = crc32(sum, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(read));
        at += static_cast<std::int64_t>(read);
    }
    return sum == expected;
}

bool MatroskaChecks::CheckNext() {
    if (next_ >= end_) return false;
    const std::optional<Element> element = ElementAt(next_);
    if (!element || element->size < 0) return false;
    if (element->id == kCluster && !SumHolds(*element))
        damaged_.push_back({next_, element->data + element->size});
    next_ = element->data + element->size;
    return true;
}

std::optional<std::size_t> MatroskaChecks::Damaged(std::int64_t position) {
    if (position < 0) return std::nullopt;
    try {
        while (!done_ && next_ <= position)
            if (!CheckNext()) done_ = true;
    } catch (const io::FileError&) {
        done_ = true;  // what could be read was checked
    }
    for (std::size_t n = 0; n < damaged_.size(); ++n)
        if (position >= damaged_[n].from && position < damaged_[n].to) return n;
    return std::nullopt;
}

}  // namespace video
