#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "capture/mode.h"
#include "capture/sheet.h"
#include "reading/read_options.h"

namespace rip {

// The reading options are the flags of the same names: --half-aligned,
// --align X,Y or auto, --frame L,T,R,B or --bare, --scale N,
// --palette W,L,D,B, --exact and --nearest.
// A point of a video: a time, or a frame number (from 0).
struct VideoPoint {
    double seconds = 0;
    std::optional<std::int64_t> frame;
    bool operator==(const VideoPoint&) const = default;
};

struct RipOptions : reading::ReadOptions {
    std::filesystem::path directory;             // -C DIR: where the two files live
    std::optional<std::filesystem::path> sheet;  // --sheet OUT.png
    // --watch DIR: after the files named, each PNG that arrives in DIR.
    std::optional<std::filesystem::path> watch;
    std::optional<std::filesystem::path> level;    // --level OUT: OUT.tmx, OUT-tiles.png, OUT.png
    std::optional<std::filesystem::path> sprites;  // --sprites OUT: OUT.png, OUT.json, OUT.2bpp
    int columns = capture::kSheetColumns;          // --columns C
    int standardInput = 0;               // where "-" reads from: standard input, or a test's pipe
    int jobs = 0;                        // --jobs N: pictures decoded at once; 0: one a processor
    std::vector<std::string> files;      // the screenshots, in order; "-" standard input
    std::optional<VideoPoint> from, to;  // --from, --to: the part of each video ripped
    int every = 1;                       // --every N: every Nth frame of a video
};

struct Command {
    enum class Kind { Rip, Help, Version } kind = Kind::Rip;
    RipOptions options;
};

// A command line that cannot be run; the message says what is wrong with it.
class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Reads the arguments after the program name.
Command ParseCommandLine(std::span<const char* const> arguments);

std::string HelpText();

}  // namespace rip
