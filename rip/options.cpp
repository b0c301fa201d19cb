/*
 * Reads the command line into a Command and writes the help text. Parser runs getopt_long over a
 * writable copy of the arguments and hands each code to Take, which turns the value into a field
 * of RipOptions through the small parsers above it. Once all arguments are read, Check refuses
 * options that do not go together, so their order on the line does not matter there. Whatever is
 * wrong leaves as a UsageError that names the option, while a request for help or the version ends
 * the parse at once. The help text is filled in from the same constants that the parsers use as
 * limits.
 */
#include "rip/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "io/formats.h"
#include "io/message.h"
#include "rip/console.h"

namespace rip {
namespace {

using io::Message;

// The largest values that Number lets through for these options. HelpText prints those for the
// scale, the jobs and every Nth frame, so a change here shows in the help as well.
constexpr int kLargestFrame = 4096;
constexpr int kLargestScale = 16;
constexpr int kMostColumns = 1024;
constexpr int kMostJobs = 64;
constexpr int kMostEvery = 1000000;

// getopt_long's codes for the options that have no short form.
enum LongOnly : int {
    // Starts above every character code, so that no long option can be taken for 'h', 'C', 'j',
    // '?', ':' or the code 1 of a plain file. Refusal also relies on it: a code from kVersion up
    // is a known long option.
    kVersion = 256,
    kHalfAligned,
    kFrame,
    kBare,
    kScale,
    kNearest,
    kSheet,
    kColumns,
    kPalette,
    kExact,
    kAlign,
    kJobs,
    kLevel,
    kSprites,
    kFrom,
    kTo,
    kEvery,
    kWatch,
};

// The one table of options: getopt_long reads it, and errors name its entries.
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"half-aligned", no_argument, nullptr, kHalfAligned},
    {"frame", required_argument, nullptr, kFrame},
    {"bare", no_argument, nullptr, kBare},
    {"scale", required_argument, nullptr, kScale},
    {"nearest", no_argument, nullptr, kNearest},
    {"palette", required_argument, nullptr, kPalette},
    {"exact", no_argument, nullptr, kExact},
    {"align", required_argument, nullptr, kAlign},
    {"sheet", required_argument, nullptr, kSheet},
    {"columns", required_argument, nullptr, kColumns},
    {"jobs", required_argument, nullptr, 'j'},
    {"level", required_argument, nullptr, kLevel},
    {"sprites", required_argument, nullptr, kSprites},
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {"every", required_argument, nullptr, kEvery},
    {"watch", required_argument, nullptr, kWatch},
    {nullptr, 0, nullptr, 0},
};
// A leading '-' hands over files in order, as code 1, whatever POSIXLY_CORRECT
// says; ':' reports a missing value as ':' rather than '?'.
constexpr const char* kShortOptions = "-:hC:j:";

// The option as the user names it: "--frame", "-C".
std::string NameOf(int code) {
    // The long name wins where there is one, so an error about -j speaks of --jobs. Only a code
    // missing from the table, such as 'C', falls through to the short form.
    for (const option& entry : kOptions)
        if (entry.name && entry.val == code) return std::string("--") + entry.name;
    return std::string("-") + static_cast<char>(code);
}

// Says whether an empty value must be refused for this option. 'C' is asked for by hand because it
// has no entry in kOptions, only its letter in kShortOptions.
bool TakesValue(int code) {
    if (code == 'C') return true;
    for (const option& entry : kOptions)
        if (entry.name && entry.val == code) return entry.has_arg == required_argument;
    return false;
}

// Reads a whole decimal number and refuses what lies outside least to most. With 1 to 16 allowed,
// "12" gives 12, while "12x", "", "+3" and "17" all throw.
int Number(std::string_view text, int least, int most, const std::string& option) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end has to be checked
    // too: "12x" would otherwise pass as 12. A number too big for int comes back as an error and
    // is refused the same way.
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        throw UsageError(Message("%s wants a whole number from %d to %d, not '%.*s'",
                                 option.c_str(), least, most, static_cast<int>(text.size()),
                                 text.data()));
    return value;
}

// Whether text is UTF-8 whose characters XML 1.0 can carry: no control
// characters but tab, newline and return, no overlong or surrogate forms.
bool XmlCanCarry(std::string_view text) {
    // Each turn decodes one character from its lead byte and steps over all its bytes, so `at`
    // stands on a lead byte whenever the loop begins again.
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if ((lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') || lead == 0x7F)
                return false;
            ++at;
            continue;
        }
        // How many bytes follow the lead. 0x80 to 0xBF can only continue a character, and 0xC0 and
        // 0xC1 could only begin overlong forms, so both groups get -1.
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
        if (more < 0 || lead > 0xF4 || at + static_cast<std::size_t>(more) >= text.size())
            return false;
        // Keeps the lead's payload bits: the mask is 0x1F with one byte to follow, 0x0F with two
        // and 0x07 with three. For the bytes C3 A9 this leaves 3, and the loop below makes it 3 *
        // 64 + 0x29 = 0xE9.
        char32_t code = lead & (0x3F >> more);
        for (int i = 1; i <= more; ++i) {
            const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
            // A byte that continues a character has the form 10xxxxxx; anything else means the
            // character was cut short.
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // The smallest code that needs each length, indexed by `more`; a smaller one is an
        // overlong form. E0 80 80 decodes to 0, below 0x800, and is refused. The controls 0x80 to
        // 0x9F are refused as well, which is stricter than XML 1.0 itself.
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code >= 0x80 && code < 0xA0) || code == 0xFFFE || code == 0xFFFF)
            return false;
        at += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// A value in a usage message: 'maps/', or quoted for the shell when it holds
// control characters, so that none reaches the terminal raw.
std::string ValueShown(const std::string& value) {
    const std::string quoted = Quoted(value);
    return quoted == value ? "'" + value + "'" : quoted;
}

// OUT of an option that writes files named from it (`option`), with the
// `suffix` the user may have written dropped; refused where it names no
// file, saying what it would have written (`what`).
std::filesystem::path OutputBase(std::string_view text, std::string_view suffix, const char* option,
                                 const char* what) {
    // Kept before the suffix goes, so that the message shows the value as it was written.
    const std::string given(text);
    // Dropped once at most: "world.tmx" and "world" both give the base "world". The checks that
    // follow see what is left, so "maps/.tmx" becomes "maps/" and is refused for having no file
    // name.
    if (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    const std::filesystem::path base(text);
    if (text.empty() || text.ends_with('/') || base.filename() == "." || base.filename() == "..")
        throw UsageError(Message("%s wants the name of %s to write, not %s", option, what,
                                 ValueShown(given).c_str()));
    return base;
}

// OUT of --level: the files are OUT.tmx, OUT-tiles.png and OUT.png. The map
// names its sheet by file name, so that name must be one that XML can carry.
std::filesystem::path LevelBase(std::string_view text) {
    // Only the last part of the path is checked for XML, because the map names its files without
    // their folder; a folder may have a name that XML could not carry.
    const std::filesystem::path base = OutputBase(text, ".tmx", "--level", "the map");
    if (!XmlCanCarry(base.filename().string()))
        throw UsageError(
            Message("--level %s: the map could not name its tile sheet, as the name "
                    "has a control character or is not UTF-8; choose another",
                    ValueShown(std::string(text)).c_str()));
    return base;
}

// OUT of --sprites: the files are OUT.png, OUT.json and OUT.2bpp.
std::filesystem::path SpritesBase(std::string_view text) {
    return OutputBase(text, ".png", "--sprites", "the sprite sheet");
}

// Splits at the commas and reads each side as 0 to kLargestFrame. Whether the frame fits a picture
// cannot be known here, as no picture has been read.
capture::Frame ParseFrame(std::string_view text) {
    int sides[4];
    std::size_t start = 0;
    for (int side = 0; side < 4; ++side) {
        const std::size_t comma = text.find(',', start);
        // The first three numbers must have a comma after them and the fourth must not. "1,2,3"
        // fails at its third number and "1,2,3,4,5" at its fourth.
        if ((side < 3) != (comma != std::string_view::npos))
            throw UsageError(Message("--frame wants four numbers LEFT,TOP,RIGHT,BOTTOM, not '%.*s'",
                                     static_cast<int>(text.size()), text.data()));
        // For the last number comma is npos, and substr cuts the huge length down to the rest of
        // the text. The start computed after it is not used again.
        sides[side] = Number(text.substr(start, comma - start), 0, kLargestFrame, "--frame");
        start = comma + 1;
    }
    return capture::Frame{sides[0], sides[1], sides[2], sides[3]};
}

// getopt_long wants a writable argv with the program name first.
class Argv {
public:
    // All strings are in place before the first pointer is taken: growing strings_ later could
    // move the text and leave the pointers dangling. The closing null is what C expects at the end
    // of argv and is not part of Count.
    explicit Argv(std::span<const char* const> arguments) : strings_{kProgramName} {
        strings_.insert(strings_.end(), arguments.begin(), arguments.end());
        for (auto& text : strings_) pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    int Count() const { return static_cast<int>(strings_.size()); }
    char** Get() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// Reads one colour of --palette, with or without a leading '#': "#081810" gives 0x081810. `all` is
// the option's whole value, used only in the message, so that the user sees the list and not just
// the part that failed.
capture::PixelWord Colour(std::string_view text, std::string_view all) {
    if (text.starts_with('#')) text.remove_prefix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The length is checked apart from the digits, since from_chars would be content with fewer or
    // more than six.
    if (text.size() != 6 || error != std::errc() || end != text.data() + text.size())
        throw UsageError(
            Message("--palette wants four colours W,L,D,B as six hex digits each, "
                    "lightest first, not '%.*s'",
                    static_cast<int>(all.size()), all.data()));
    return value;
}

reading::Palette ParsePalette(std::string_view text) {
    reading::Palette palette;
    std::size_t start = 0;
    for (std::size_t index = 0; index < palette.size(); ++index) {
        const std::size_t comma = text.find(',', start);
        // As in ParseFrame, a comma must follow each colour but the last, so both too few and too
        // many are refused.
        if ((index + 1 < palette.size()) != (comma != std::string_view::npos))
            throw UsageError(Message("--palette wants four colours W,L,D,B, not '%.*s'",
                                     static_cast<int>(text.size()), text.data()));
        palette[index] = Colour(text.substr(start, comma - start), text);
        start = comma + 1;
    }
    // Looks for each colour among those before it, since a colour named twice could not tell two
    // shades apart. For i = 2 only entries 0 and 1 are searched, and finding none gives back the
    // end of that range.
    for (std::size_t i = 1; i < palette.size(); ++i)
        if (std::find(palette.begin(), palette.begin() + i, palette[i]) != palette.begin() + i)
            throw UsageError(Message("--palette names %s twice", reading::Hex(palette[i]).c_str()));
    return palette;
}

// Wants exactly one comma, with a number from 0 to kBlockSide - 1 on each side of it: "8,0" gives
// {8, 0}. The word auto does not come here, as Take deals with it first.
std::pair<int, int> ParseAlign(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        throw UsageError(Message("--align wants X,Y (each 0 to %d) or auto, not '%.*s'",
                                 capture::kBlockSide - 1, static_cast<int>(text.size()),
                                 text.data()));
    return {Number(text.substr(0, comma), 0, capture::kBlockSide - 1, "--align"),
            Number(text.substr(comma + 1), 0, capture::kBlockSide - 1, "--align")};
}

// A point of a video: a frame number (120), or a time in seconds (90s,
// 2.5s), in minutes and seconds (1:30, 0:05.5) or hours too (1:02:03.250).
VideoPoint ParsePoint(std::string_view text, const char* option) {
    const auto refuse = [&] {
        return UsageError(
            Message("%s wants a frame number (120) or a time (90s, 1:30, "
                    "1:02:03.250), not '%.*s'",
                    option, static_cast<int>(text.size()), text.data()));
    };
    const bool seconds = text.ends_with('s');
    if (seconds) text.remove_suffix(1);
    // Only digits with neither a colon nor a final 's' are a frame number: "120" is frame 120, but
    // "120s" is two minutes into the video.
    if (!seconds && text.find(':') == std::string_view::npos) {
        std::int64_t frame = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frame);
        if (error != std::errc() || end != text.data() + text.size() || frame < 0) throw refuse();
        // The optional frame marks which kind of point this is. A frame number leaves the seconds
        // at 0, and a time leaves the frame unset; Check tells the two apart by it.
        return {0, frame};
    }
    double total = 0;
    int parts = 0;
    // Goes from the largest unit to the smallest, with `parts` counting the ones already read.
    // "90:00" is fine, as the first part has no upper limit, but "0:75" is refused, as are a
    // fourth part and a final 's' beside a colon.
    for (std::string_view rest = text;; ++parts) {
        const std::size_t colon = rest.find(':');
        const std::string_view part = rest.substr(0, colon);
        double value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        const bool last = colon == std::string_view::npos;
        // Only the last part has a fraction, and the ones after the first stay below 60.
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0 ||
            (!last && part.find('.') != std::string_view::npos) || (parts > 0 && value >= 60) ||
            parts > 2 || (seconds && colon != std::string_view::npos))
            throw refuse();
        // What was read so far moves up one unit each time: "1:02:03.250" goes 1, then 1 * 60 + 2
        // = 62, then 62 * 60 + 3.25 = 3723.25 seconds.
        total = total * 60 + value;
        if (last) break;
        rest.remove_prefix(colon + 1);
    }
    return {total, std::nullopt};
}

// Holds the state of one parse: the command as it fills, and what Check and Frame need to know
// about options already met. It is made afresh for each command line, as nothing here resets it.
class Parser {
public:
    Command Parse(std::span<const char* const> arguments) {
        Argv argv(arguments);
        // Keeps getopt_long from printing messages of its own; errors are told by the UsageError
        // thrown below.
        opterr = 0;
        optind = 0;  // glibc: start afresh, also after an earlier parse
        for (int code; (code = getopt_long(argv.Count(), argv.Get(), kShortOptions, kOptions,
                                           nullptr)) != -1;) {
            // For a long option optind has already moved past it, so the element before is the one
            // the user wrote, with any "=value" still on it.
            if (code == '?') throw Refusal(argv.Get()[optind - 1]);
            if (code == ':') throw UsageError(NameOf(optopt) + " needs a value");
            Take(code, optarg ? std::string_view(optarg) : std::string_view());
            // Help or version ends the parse here, before Check, so --help works without any
            // files. Options to its right are not looked at, but a wrong one to its left has
            // already thrown.
            if (command_.kind != Command::Kind::Rip) return command_;
        }
        // With files handed over in order, getopt_long stops early only at "--". What follows that
        // is a file even if it begins with '-'.
        for (int rest = optind; rest < argv.Count(); ++rest)
            command_.options.files.emplace_back(argv.Get()[rest]);
        Check();
        return command_;
    }

private:
    // Stores one option in command_. An option given again overwrites its earlier value, so the
    // last --scale counts, while files add up in the order they are named.
    void Take(int code, std::string_view value) {
        RipOptions& o = command_.options;
        // getopt_long itself accepts "--scale=" and gives an empty value, so this case has to be
        // refused here.
        if (TakesValue(code) && value.empty()) throw UsageError(NameOf(code) + " needs a value");
        switch (code) {
            case 1:
                o.files.emplace_back(value);
                break;
            case 'h':
                command_.kind = Command::Kind::Help;
                break;
            case kVersion:
                command_.kind = Command::Kind::Version;
                break;
            case 'C':
                o.directory = std::string(value);
                break;
            case kHalfAligned:
                o.halfAligned = true;
                break;
            case kFrame:
                // --frame and --bare set the same field, so both go through Frame, which notices
                // when the two are mixed.
                Frame(ParseFrame(value), "--frame");
                break;
            case kBare:
                Frame(capture::kNoFrame, "--bare");
                break;
            case kScale:
                o.scale = Number(value, 1, kLargestScale, "--scale");
                break;
            case 'j':
                o.jobs = Number(value, 1, kMostJobs, "--jobs");
                break;
            case kNearest:
                o.nearest = true;
                break;
            case kSheet:
                o.sheet = std::string(value);
                break;
            case kLevel:
                o.level = LevelBase(value);
                break;
            case kSprites:
                o.sprites = SpritesBase(value);
                break;
            case kPalette:
                o.palette = ParsePalette(value);
                break;
            case kExact:
                o.exact = true;
                break;
            case kAlign:
                if (value == "auto")
                    o.alignFound = true;
                else
                    o.align = ParseAlign(value);
                break;
            case kFrom:
                o.from = ParsePoint(value, "--from");
                break;
            case kTo:
                o.to = ParsePoint(value, "--to");
                break;
            case kEvery:
                o.every = Number(value, 1, kMostEvery, "--every");
                break;
            case kWatch:
                o.watch = std::string(value);
                break;
            case kColumns:
                o.columns = Number(value, 1, kMostColumns, "--columns");
                // Noted apart from the number because columns has a default: someone may write
                // that very number, and Check could not tell from it whether the option was given.
                columnsGiven_ = true;
                break;
        }
    }

    // getopt_long says '?' for an unknown option, an ambiguous abbreviation and
    // a value given to a flag; only optopt tells the last apart.
    static UsageError Refusal(std::string_view argument) {
        // A flag given a value, as in --bare=1, leaves its own code in optopt. The code of --help
        // is the letter 'h', below kVersion, so it is known by the two dashes of the argument
        // instead.
        if (optopt >= kVersion || (optopt == 'h' && argument.starts_with("--")))
            return UsageError(NameOf(optopt) + " takes no value");
        // An unknown short option leaves its letter in optopt. An unknown or ambiguous long one
        // leaves 0 there, and the message below shows the argument itself.
        if (optopt != 0) return UsageError(Message("unknown option '-%c'", optopt));
        return UsageError(
            Message("unknown option '%.*s'", static_cast<int>(argument.size()), argument.data()));
    }

    // Sets the frame and remembers which option did so. Giving the same option twice is allowed
    // and the later one counts; --bare after --frame, or the other way round, is refused. The
    // pointer `option` is kept, so it must outlive the parser, as the literals passed by Take do.
    void Frame(capture::Frame frame, const char* option) {
        if (frameFrom_ && std::string_view(frameFrom_) != option)
            throw UsageError(Message("%s and %s cannot be used together", frameFrom_, option));
        frameFrom_ = option;
        command_.options.frame = frame;
    }

    void Check() const {
        const RipOptions& o = command_.options;
        // Comes before the general check for files, so that --level without any gets a message of
        // its own. --sheet alone needs no files and passes the next check, but it does not excuse
        // --level.
        if (o.level && o.files.empty() && !o.watch)
            throw UsageError("--level needs screenshot files");
        if (o.files.empty() && !o.sheet && !o.watch) throw UsageError("no screenshot files given");
        if (o.watch && o.sheet) throw UsageError("--watch and --sheet cannot be used together");
        if (o.sprites && !o.alignFound)
            throw UsageError(
                "--sprites needs --align auto: the sprites are what the maps of "
                "a session of play do not explain");
        if (o.sprites && o.watch) throw UsageError("--watch and --sprites cannot be used together");
        if (columnsGiven_ && !o.sheet && !o.level)
            throw UsageError("--columns is for --sheet and --level");
        if (o.exact && o.palette) throw UsageError("--exact and --palette cannot be used together");
        if (o.halfAligned && (o.align || o.alignFound))
            throw UsageError("--half-aligned and --align cannot be used together");
        // Two points can be compared only when both are frame numbers or both are times; --from
        // 120 --to 5s passes, since the video's frame rate is not known here. Equal points are
        // refused because --to is not included: from 120 to 120 would hold no frame.
        if (o.from && o.to && o.from->frame.has_value() == o.to->frame.has_value() &&
            (o.from->frame ? *o.to->frame <= *o.from->frame : o.to->seconds <= o.from->seconds))
            throw UsageError("--to must come after --from");
    }

    Command command_;
    const char* frameFrom_ = nullptr;
    bool columnsGiven_ = false;
};

}  // namespace

// Builds a new Parser each time, so one call leaves no options behind for the next. getopt_long
// keeps its place in global variables, so two calls must not run at the same time.
Command ParseCommandLine(std::span<const char* const> arguments) {
    return Parser().Parse(arguments);
}

// Builds the text shown for --help from a template whose names in braces are replaced at the end.
// A new name in the template needs an entry in `fields`, or it is printed as it stands, braces and
// all.
std::string HelpText() {
    const capture::Frame frame = capture::kWindowFrame;
    std::string text = R"(Usage: {program} [OPTION]... FILE...
  or:  {program} --watch DIR [OPTION]... [FILE]...
  or:  {program} --sheet OUT.png [--columns C] [-C DIR]
Rips each PNG screenshot in order as the Mosaro window rips a picture from the
clipboard: cuts out the {width} x {height} display, encodes it into {capture} and
appends the blocks not seen before to {tiles}. A FILE of - is a stream of PNG
pictures on standard input (ffmpeg -f image2pipe -c:v png -), named -:1, -:2...
A FILE that is a video (mp4, mkv, webm, avi...; told by its content) is ripped
frame by frame, each named by its time (play.mp4@00:01:02.345); a frame that
shows the same display as the one before is not ripped again.

Where the display is, is found from the picture's size: exactly N x {width}
by N x {height} is the display itself, N x {borderWidth} by N x {borderHeight} an
emulator's border picture, and the emulator window's frame; in any other
picture it is looked for, at any scale, and each display pixel read from the
middle of its cell. A video's display is looked for in its first frames, and
read in the same place in the frames after.
Its palette is found from its colours: the four exact greys, any four colours
(lightest first), or fewer colours of a palette met earlier in the run or of
a well-known emulator palette.

  -C DIR              use {capture} and {tiles} in DIR (default: here)
      --half-aligned  encode the {half} columns that start half a block in
                      (the same as --align 8,0)
      --align X,Y     the block grid starts at column X and row Y of the
                      display, each 0 to 15: the whole blocks from there
      --align auto    find where each picture's grid starts: from blocks
                      already in {tiles}, else from the picture's own
                      repeated tiles and blocks; a recording of play is
                      registered on one map of the session instead, band
                      by band (status bar and parallax apart), and {tiles}
                      gets the map's blocks, sprites voted out
      --frame L,T,R,B the frame around the display (the window's is
                      {frame})
      --bare          no frame: saved display screenshots
      --scale N       the display is enlarged N times, 1 to {scale} (default:
                      found when the picture inside the frame is exactly
                      N x {width} by N x {height} and every N x N cell is one colour)
      --palette W,L,D,B  the display's four colours, lightest first, as six
                      hex digits each (C6DE8C,84A563,396139,081810)
      --exact         the window's rule: the four exact greys, any other
                      colour counts as white
      --nearest       a colour not in the palette takes the one nearest in
                      brightness (with --exact: the nearest grey)
  -j, --jobs N        decode N pictures at once, 1 to {jobs} (default: one a
                      processor); every byte written is the same
      --sheet OUT.png draw {tiles} in the four greys, after any rips
      --level OUT     after the rips, place this run's views on one map by
                      their blocks and write OUT.tmx (a Tiled map, a layer a
                      region), OUT-tiles.png (its tiles: {tiles}) and OUT.png
                      (OUT-2.png... for more regions) in the run's palette;
                      best with --align auto
      --sprites OUT   with --align auto on a recording of play, collect every
                      object the maps vote out: OUT.png (each distinct cel
                      once, up to flips, on a clear ground), OUT.json (where
                      each was seen, and tracks) and OUT.2bpp (their tiles)
      --columns C     blocks to a row of the sheet (default {columns})
      --from WHEN     rip each video from this point: a frame number (120)
                      or a time (90s, 1:30, 1:02:03.250)
      --to WHEN       and up to this point, not including it
      --every N       rip every Nth frame of a video, 1 to {every}
      --watch DIR     after the FILEs, rip each PNG that arrives in DIR
                      (written and closed, copied or renamed in), each once,
                      in the order they come, until Ctrl+C
  -h, --help          show this help
      --version       show the version

One line a file on standard output. Exit status: 0 when every file was
ripped, 1 when any was skipped or a file could not be written, 2 for a
wrong command line.
)";
    // The defaults come from the constants that define them.
    const std::pair<const char*, std::string> fields[] = {
        {"{program}", kProgramName},
        {"{tiles}", io::kTileSetFileName},
        {"{capture}", io::kCaptureFileName},
        {"{width}", std::to_string(capture::kDisplayWidth)},
        {"{height}", std::to_string(capture::kDisplayHeight)},
        {"{borderWidth}", std::to_string(capture::kBorderWidth)},
        {"{borderHeight}", std::to_string(capture::kBorderHeight)},
        {"{half}", std::to_string(capture::kHalfAlignedMode.width)},
        {"{frame}", Message("%d,%d,%d,%d", frame.left, frame.top, frame.right, frame.bottom)},
        {"{scale}", std::to_string(kLargestScale)},
        {"{columns}", std::to_string(capture::kSheetColumns)},
        {"{jobs}", std::to_string(kMostJobs)},
        {"{every}", std::to_string(kMostEvery)},
    };
    // Replaces every place where a field stands: {scale} becomes 16 wherever it appears. The
    // search goes on from where the value was put in, so a value must not contain its own field,
    // or the loop would not end.
    for (const auto& [field, value] : fields)
        for (auto at = text.find(field); at != std::string::npos; at = text.find(field, at))
            text.replace(at, std::string_view(field).size(), value);
    return text;
}

}  // namespace rip
