#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rip/png_stream.h"

namespace rip {

// What a run's list of files names "standard input" by.
inline constexpr const char* kStandardInput = "-";

// One picture of a run: a file, or a picture of the stream on standard input.
struct Input {
    std::size_t order = 0;                      // its place in the run, from 0
    std::string name;                           // as the lines show it: the file, or "-:N" from 1
    std::optional<std::filesystem::path> path;  // a file, which can be read again
    std::vector<std::byte> bytes;               // a stream's picture
    std::string damage;                         // a stream's stretch that is no picture: why
    bool repeat = false;       // a stream's picture of the same bytes as the one before
    std::size_t repeatOf = 0;  // then that picture's order
};

// The pictures of a run in order: each file named, and for "-" each picture
// of the stream of PNG files on standard input.
class Inputs {
public:
    Inputs(const std::vector<std::string>& files, int standardInput);
    std::optional<Input> Next();
    // Whether the run reads a stream, and so does not know how many pictures it has.
    bool Streams() const { return streams_; }

private:
    const std::vector<std::string>& files_;
    std::size_t file_ = 0, order_ = 0, streamCount_ = 0;
    bool streams_ = false;
    std::optional<PngStream> stream_;
    std::vector<std::byte> previous_;  // the stream's last picture
    std::size_t previousOrder_ = 0;
};

}  // namespace rip
