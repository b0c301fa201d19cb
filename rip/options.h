#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "capture/mode.h"
#include "capture/sheet.h"
#include "rip/palette.h"

namespace rip {

struct RipOptions {
    std::filesystem::path directory;  // -C DIR: where the two files live
    bool halfAligned = false;         // --half-aligned: the grid at 8,0
    // --align X,Y: the block grid starts at column X, row Y of the display
    std::optional<std::pair<int, int>> align;
    bool alignFound = false;  // --align auto: found from each picture
    // --frame L,T,R,B; --bare for none; none given: found from the picture's size
    std::optional<capture::Frame> frame;
    int scale = 0;                   // --scale N; 0 finds an exact enlargement
    std::optional<Palette> palette;  // --palette W,L,D,B; none: found from the colours
    bool exact = false;              // --exact: the window's rule, other colours white
    bool nearest = false;            // --nearest: other colours to the nearest of the palette
    std::optional<std::filesystem::path> sheet;  // --sheet OUT.png
    std::optional<std::filesystem::path> level;  // --level OUT: OUT.tmx, OUT-tiles.png, OUT.png
    int columns = capture::kSheetColumns;        // --columns C
    int standardInput = 0;           // where "-" reads from: standard input, or a test's pipe
    int jobs = 0;                    // --jobs N: pictures decoded at once; 0: one a processor
    std::vector<std::string> files;  // the screenshots, in order; "-" standard input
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

// The block grid the options ask for (the one found is the screenshot's own).
capture::CaptureMode ModeOf(const RipOptions& options);

// Reads the arguments after the program name.
Command ParseCommandLine(std::span<const char* const> arguments);

std::string HelpText();

}  // namespace rip
