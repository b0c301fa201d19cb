#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "io/posix_file.h"

namespace video {

// The CRC-32 that a Matroska (or WebM) muxer may write at the start of each
// cluster, checked: libavformat reads past it, and the codecs have no sum of
// their own, so a few bytes overwritten in a frame decode into a frame drawn
// wrong with no word from anyone. The clusters are read once each, in file
// order, as the packets that lie in them come. A file that is not Matroska,
// or whose clusters carry no CRC, has nothing that is Damaged().
class MatroskaChecks {
public:
    explicit MatroskaChecks(const std::filesystem::path& path);
    // The number among the damaged clusters of the one that holds the byte
    // at `position` of the file, if its sum is wrong. Positions come in about
    // file order; one before the clusters read so far is looked up among
    // those found wrong.
    std::optional<std::size_t> Damaged(std::int64_t position);

private:
    struct Element {
        std::uint32_t id;
        std::int64_t data, size;  // where its content starts, and its length
    };
    // The element whose header starts at `at`; none where it cannot be told.
    std::optional<Element> ElementAt(std::int64_t at);
    // Checks the next element of the segment if it is a cluster, and steps
    // past it; false at the segment's end or where it cannot be told.
    bool CheckNext();
    bool SumHolds(const Element& cluster);

    io::UniqueFd fd_;
    std::filesystem::path path_;
    std::int64_t next_ = 0, end_ = 0;  // the segment's next element, and its end
    struct Stretch {
        std::int64_t from, to;
    };
    std::vector<Stretch> damaged_;  // the clusters whose sum is wrong
    bool done_ = true;
};

}  // namespace video
