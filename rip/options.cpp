#include "rip/options.h"

#include <charconv>
#include <functional>
#include <map>

#include "capture/message.h"

namespace rip {
namespace {

constexpr int kLargestFrame = 4096;
constexpr int kLargestScale = 16;
constexpr int kMostColumns = 1024;

int Number(std::string_view text, int least, int most, const char* option) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        throw UsageError(capture::Message("%s wants a whole number from %d to %d, not '%.*s'",
                                          option, least, most, static_cast<int>(text.size()),
                                          text.data()));
    return value;
}

capture::Frame ParseFrame(std::string_view text) {
    int sides[4];
    std::size_t start = 0;
    for (int side = 0; side < 4; ++side) {
        const std::size_t comma = text.find(',', start);
        if ((side < 3) != (comma != std::string_view::npos))
            throw UsageError(
                capture::Message("--frame wants four numbers LEFT,TOP,RIGHT,BOTTOM, not '%.*s'",
                                 static_cast<int>(text.size()), text.data()));
        sides[side] = Number(text.substr(start, comma - start), 0, kLargestFrame, "--frame");
        start = comma + 1;
    }
    return capture::Frame{sides[0], sides[1], sides[2], sides[3]};
}

class Parser {
public:
    explicit Parser(std::span<const char* const> arguments) : arguments_(arguments) {}

    Command Parse() {
        while (next_ < arguments_.size()) {
            const std::string_view argument = arguments_[next_++];
            if (argument == "--") {
                while (next_ < arguments_.size())
                    command_.options.files.emplace_back(arguments_[next_++]);
            } else if (argument.size() > 1 && argument[0] == '-') {
                Option(argument);
                if (command_.kind != Command::Kind::Rip) return command_;
            } else {
                command_.options.files.emplace_back(argument);
            }
        }
        Check();
        return command_;
    }

private:
    void Option(std::string_view argument) {
        std::string_view name = argument;
        std::optional<std::string_view> attached;
        if (const auto equals = argument.find('=');
            argument.starts_with("--") && equals != argument.npos) {
            name = argument.substr(0, equals);
            attached = argument.substr(equals + 1);
        } else if (argument.starts_with("-C") && argument.size() > 2) {
            name = "-C";
            attached = argument.substr(2);
        }
        RipOptions& o = command_.options;
        const std::map<std::string_view, std::function<void()>> flags = {
            {"--help", [&] { command_.kind = Command::Kind::Help; }},
            {"-h", [&] { command_.kind = Command::Kind::Help; }},
            {"--version", [&] { command_.kind = Command::Kind::Version; }},
            {"--half-aligned", [&] { o.halfAligned = true; }},
            {"--bare", [&] { Frame(capture::kNoFrame, "--bare"); }},
            {"--nearest", [&] { o.nearest = true; }},
        };
        const std::map<std::string_view, std::function<void(std::string_view)>> valued = {
            {"-C", [&](std::string_view v) { o.directory = std::string(v); }},
            {"--frame", [&](std::string_view v) { Frame(ParseFrame(v), "--frame"); }},
            {"--scale",
             [&](std::string_view v) { o.scale = Number(v, 1, kLargestScale, "--scale"); }},
            {"--sheet", [&](std::string_view v) { o.sheet = std::string(v); }},
            {"--columns",
             [&](std::string_view v) {
                 o.columns = Number(v, 1, kMostColumns, "--columns");
                 columnsGiven_ = true;
             }},
        };
        if (const auto flag = flags.find(name); flag != flags.end()) {
            if (attached)
                throw UsageError(capture::Message("%.*s takes no value", Size(name), name.data()));
            return flag->second();
        }
        const auto option = valued.find(name);
        if (option == valued.end())
            throw UsageError(
                capture::Message("unknown option '%.*s'", Size(argument), argument.data()));
        if (!attached && next_ == arguments_.size())
            throw UsageError(capture::Message("%.*s needs a value", Size(name), name.data()));
        const std::string_view value = attached ? *attached : std::string_view(arguments_[next_++]);
        if (value.empty())
            throw UsageError(capture::Message("%.*s needs a value", Size(name), name.data()));
        option->second(value);
    }

    void Frame(capture::Frame frame, const char* option) {
        if (frameFrom_ && std::string_view(frameFrom_) != option)
            throw UsageError(
                capture::Message("%s and %s cannot be used together", frameFrom_, option));
        frameFrom_ = option;
        command_.options.frame = frame;
    }

    void Check() const {
        const RipOptions& o = command_.options;
        if (o.files.empty() && !o.sheet) throw UsageError("no screenshot files given");
        if (columnsGiven_ && !o.sheet) throw UsageError("--columns is for --sheet");
    }

    static int Size(std::string_view text) { return static_cast<int>(text.size()); }

    std::span<const char* const> arguments_;
    std::size_t next_ = 0;
    Command command_;
    const char* frameFrom_ = nullptr;
    bool columnsGiven_ = false;
};

}  // namespace

Command ParseCommandLine(std::span<const char* const> arguments) {
    return Parser(arguments).Parse();
}

std::string HelpText() {
    return R"(Usage: mosaro-rip [OPTION]... FILE...
       mosaro-rip --sheet OUT.png [--columns C] [-C DIR]
Rips each PNG screenshot in order as the Mosaro window rips a picture from the
clipboard: cuts out the 160 x 144 display, encodes it into mosaro.bin and
appends the blocks not seen before to tiles.bin.

  -C DIR              use mosaro.bin and tiles.bin in DIR (default: here)
      --half-aligned  encode the 144 columns that start half a block in
      --frame L,T,R,B the emulator window's frame around the display
                      (default 4,42,4,23)
      --bare          no frame: saved display screenshots
      --scale N       the display is enlarged N times (default: found when
                      the picture inside the frame is exactly N x 160 by
                      N x 144 and every N x N cell is one colour)
      --nearest       take each pixel as the nearest of the four greys;
                      without it, other colours count as white
      --sheet OUT.png draw tiles.bin in the four greys, after any rips
      --columns C     blocks to a row of the sheet (default 16)
  -h, --help          show this help
      --version       show the version

One line a file on standard output. Exit status: 0 when every file was
ripped, 1 when any was skipped or a file could not be written, 2 for a
wrong command line.
)";
}

}  // namespace rip
