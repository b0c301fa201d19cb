/*
 * Drives the command-line parser through two tables of argument lists: ones it must accept and
 * ones it must refuse. An accepted row passes its parsed command to the row's own check, which
 * reads the resulting options. A refused row must raise a usage error whose full text equals the
 * message in the row. The rows share no state, so a new case needs only a new row under a name not
 * yet used in its table.
 */
#include "rip/options.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Args = std::vector<const char*>;

// One accepted command line. The rows are built inside testing::Values, and each brings its own
// check because the options worth looking at differ from row to row.
struct ParseCase {
    // Becomes the last part of the GoogleTest test name, so it must be unique within its table and
    // hold only letters and digits, with no spaces or dashes.
    const char* name;
    // Holds only what follows the program name: the Defaults row passes just a.png and expects
    // exactly that one file.
    Args arguments;
    std::function<void(const rip::Command&)> check;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it, a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

// There is no try block here: if the parser refuses a row, the exception leaves the body and
// GoogleTest reports that row as failed. The checks use EXPECT macros, so one wrong option does
// not hide the ones after it.
TEST_P(ParseTest, SetsTheOptions) {
    const ParseCase& c = GetParam();
    c.check(rip::ParseCommandLine(c.arguments));
}

// An empty optional gives false instead of being dereferenced. Taking the frame as a typed
// parameter lets callers write {1, 2, 3, 4} inside EXPECT_TRUE, where the call's parentheses keep
// the commas from splitting the macro's arguments.
bool SameFrame(const std::optional<capture::Frame>& given, capture::Frame frame) {
    return given && *given == frame;
}

// The lambda at the end names each test after its row instead of its index. The Help row has
// options but no files, which would be refused without --help.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseTest,
    testing::Values(
        ParseCase{"Defaults",
                  {"a.png"},
                  [](const rip::Command& c) {
                      EXPECT_EQ(c.kind, rip::Command::Kind::Rip);
                      EXPECT_EQ(c.options.files, std::vector<std::string>{"a.png"});
                      EXPECT_FALSE(c.options.frame) << "found from each picture's size";
                      EXPECT_FALSE(c.options.palette) << "found from each picture's colours";
                      EXPECT_FALSE(c.options.exact);
                      EXPECT_FALSE(c.options.halfAligned);
                      EXPECT_FALSE(c.options.nearest);
                      // Zero can only mean that no scale was given, since --scale itself accepts 1
                      // to 16.
                      EXPECT_EQ(c.options.scale, 0);
                      EXPECT_TRUE(c.options.directory.empty());
                      EXPECT_FALSE(c.options.sheet);
                  }},
        ParseCase{"Everything",
                  {"-C", "out", "--half-aligned", "--frame", "1,2,3,4", "--scale", "3", "--nearest",
                   "a.png", "b.png", "--sheet", "s.png", "--columns", "8"},
                  [](const rip::Command& c) {
                      EXPECT_EQ(c.options.directory, "out");
                      EXPECT_TRUE(c.options.halfAligned);
                      // The numbers are in the order left, top, right, bottom.
                      EXPECT_TRUE(SameFrame(c.options.frame, {1, 2, 3, 4}));
                      EXPECT_EQ(c.options.scale, 3);
                      EXPECT_TRUE(c.options.nearest);
                      // Files are gathered from between the options, while 3, s.png and 8 are
                      // taken as values of the options before them. The extra parentheses are
                      // needed because the preprocessor would split the macro's arguments at the
                      // comma inside the braces.
                      EXPECT_EQ(c.options.files, (std::vector<std::string>{"a.png", "b.png"}));
                      EXPECT_EQ(c.options.sheet, "s.png");
                      EXPECT_EQ(c.options.columns, 8);
                  }},
        ParseCase{"AttachedValues",
                  {"-Cout", "--frame=0,10,0,5", "--scale=2", "x.png"},
                  [](const rip::Command& c) {
                      // A short option takes its value directly, as in -Cout, while a long one
                      // takes it after an equals sign.
                      EXPECT_EQ(c.options.directory, "out");
                      EXPECT_TRUE(SameFrame(c.options.frame, {0, 10, 0, 5}));
                      EXPECT_EQ(c.options.scale, 2);
                  }},
        ParseCase{"Bare",
                  {"--bare", "x.png"},
                  [](const rip::Command& c) {
                      // --bare stores a frame value, kNoFrame, which differs from the empty
                      // optional of the Defaults row: empty means the frame is still to be found
                      // from the picture.
                      EXPECT_TRUE(SameFrame(c.options.frame, capture::kNoFrame));
                  }},
        ParseCase{"SheetAlone",
                  {"--sheet", "s.png"},
                  [](const rip::Command& c) {
                      // A sheet may be asked for without any files, unlike --level, which is
                      // refused without them.
                      EXPECT_TRUE(c.options.files.empty());
                      EXPECT_EQ(c.options.columns, capture::kSheetColumns);
                  }},
        ParseCase{"LevelWithOrWithoutItsSuffix",
                  {"--level", "maps/one.tmx", "a.png", "--columns", "8"},
                  [](const rip::Command& c) {
                      // The .tmx ending is dropped, so maps/one.tmx and maps/one name the same
                      // level.
                      EXPECT_EQ(c.options.level, std::filesystem::path("maps/one"));
                      // --columns is accepted here without --sheet because --level uses it too.
                      EXPECT_EQ(c.options.columns, 8);
                  }},
        ParseCase{"FilesAfterDoubleDash",
                  {"--", "--bare", "-x.png"},
                  [](const rip::Command& c) {
                      EXPECT_EQ(c.options.files, (std::vector<std::string>{"--bare", "-x.png"}));
                      // An empty frame shows that --bare after the double dash was taken only as a
                      // file name and not also as the option.
                      EXPECT_FALSE(c.options.frame);
                  }},
        ParseCase{"FilesAmongOptionsKeepTheirOrder",
                  {"b.png", "--bare", "-", "a.png"},
                  [](const rip::Command& c) {
                      // A lone dash counts as a file name, and --bare is taken out without
                      // disturbing the order of the files around it.
                      EXPECT_EQ(c.options.files, (std::vector<std::string>{"b.png", "-", "a.png"}));
                      EXPECT_TRUE(SameFrame(c.options.frame, capture::kNoFrame));
                  }},
        ParseCase{"Palette",
                  {"--palette", "#9BBC0F,8bac0f,306230,0F380F", "a.png"},
                  [](const rip::Command& c) {
                      // The leading # is optional and the hex digits may be in either case:
                      // #9BBC0F and 8bac0f become 0x9BBC0F and 0x8BAC0F, in the order given.
                      EXPECT_EQ(c.options.palette,
                                (reading::Palette{0x9BBC0F, 0x8BAC0F, 0x306230, 0x0F380F}));
                  }},
        ParseCase{"Exact",
                  {"--exact", "--nearest", "a.png"},
                  [](const rip::Command& c) {
                      EXPECT_TRUE(c.options.exact);
                      EXPECT_TRUE(c.options.nearest);
                  }},
        ParseCase{"AlignGiven",
                  {"--align", "5,12", "a.png"},
                  [](const rip::Command& c) {
                      EXPECT_EQ(c.options.align, (std::pair<int, int>{5, 12}));
                      // Follows the pair one step further, through ModeOf, so that swapping X and
                      // Y on the way to the capture mode would show up.
                      EXPECT_EQ(reading::ModeOf(c.options), capture::AlignedAt(5, 12));
                      EXPECT_FALSE(c.options.alignFound);
                  }},
        ParseCase{"AlignAuto",
                  {"--align=auto", "a.png"},
                  [](const rip::Command& c) {
                      // The word auto sets this flag and leaves the pair empty; a given pair does
                      // the reverse, so the two forms can be told apart.
                      EXPECT_TRUE(c.options.alignFound);
                      EXPECT_FALSE(c.options.align);
                  }},
        ParseCase{"HelpNeedsNoFiles",
                  {"--bare", "--help"},
                  [](const rip::Command& c) { EXPECT_EQ(c.kind, rip::Command::Kind::Help); }},
        ParseCase{"Version",
                  {"--version"},
                  [](const rip::Command& c) { EXPECT_EQ(c.kind, rip::Command::Kind::Version); }}),
    [](const auto& info) { return std::string(info.param.name); });

// One refused command line with the complete message it must produce.
struct UsageCase {
    const char* name;
    Args arguments;
    const char* message;
};
// Does for UsageCase what the overload above does for ParseCase, so that failures show the row's
// name.
void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, IsRefusedWithWhatIsWrong) {
    const UsageCase& c = GetParam();
    try {
        rip::ParseCommandLine(c.arguments);
        // Reached only when the parser returns normally. Without it, a command line that was
        // wrongly accepted would pass the test in silence.
        FAIL() << "accepted";
    } catch (const rip::UsageError& error) {
        // Compares the characters, not the pointers, and the whole text, so rewording a message in
        // the parser means changing its row here. An exception of another type is not caught and
        // fails the row.
        EXPECT_STREQ(error.what(), c.message);
    }
}

// What a message quotes depends on which check fails. A frame of 1,2,3 has the wrong count, so the
// whole value is quoted; 1,-2,3,4 has four parts, so only the bad side, -2, is quoted; 1,,3,4 also
// counts as four, with an empty second part. Some rows sit just outside a limit, such as scale 0
// for 1 to 16 and align 16 for 0 to 15. An empty attached value, as in --sheet=, is refused like a
// missing one.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageTest,
    testing::Values(
        UsageCase{"Nothing", {}, "no screenshot files given"},
        UsageCase{"OnlyOptions", {"--bare", "--nearest"}, "no screenshot files given"},
        UsageCase{"Unknown", {"--fast", "a.png"}, "unknown option '--fast'"},
        UsageCase{"MissingValue", {"a.png", "--scale"}, "--scale needs a value"},
        UsageCase{"EmptyValue", {"--sheet=", "a.png"}, "--sheet needs a value"},
        UsageCase{"FlagWithValue", {"--bare=1", "a.png"}, "--bare takes no value"},
        UsageCase{"ScaleZero",
                  {"--scale", "0", "a.png"},
                  "--scale wants a whole number from 1 to 16, not '0'"},
        UsageCase{"ScaleWord",
                  {"--scale", "two", "a.png"},
                  "--scale wants a whole number from 1 to 16, not 'two'"},
        UsageCase{"ColumnsTooMany",
                  {"--sheet", "s.png", "--columns", "5000"},
                  "--columns wants a whole number from 1 to 1024, not '5000'"},
        UsageCase{"ColumnsWithoutSheet",
                  {"--columns", "4", "a.png"},
                  "--columns is for --sheet and --level"},
        UsageCase{"LevelWithoutFiles", {"--level", "out"}, "--level needs screenshot files"},
        UsageCase{"SpritesWithoutASession",
                  {"--sprites", "out", "a.png"},
                  "--sprites needs --align auto: the sprites are what the maps of a session of "
                  "play do not explain"},
        UsageCase{"SpritesADirectory",
                  {"--sprites", "out/", "--align", "auto", "a.png"},
                  "--sprites wants the name of the sprite sheet to write, not 'out/'"},
        UsageCase{"LevelADirectory",
                  {"--level", "maps/", "a.png"},
                  "--level wants the name of the map to write, not 'maps/'"},
        UsageCase{"FrameOfThree",
                  {"--frame", "1,2,3", "a.png"},
                  "--frame wants four numbers LEFT,TOP,RIGHT,BOTTOM, not '1,2,3'"},
        UsageCase{"FrameOfFive",
                  {"--frame", "1,2,3,4,5", "a.png"},
                  "--frame wants four numbers LEFT,TOP,RIGHT,BOTTOM, not '1,2,3,4,5'"},
        UsageCase{"FrameNegative",
                  {"--frame", "1,-2,3,4", "a.png"},
                  "--frame wants a whole number from 0 to 4096, not '-2'"},
        UsageCase{"FrameEmptySide",
                  {"--frame", "1,,3,4", "a.png"},
                  "--frame wants a whole number from 0 to 4096, not ''"},
        UsageCase{"UnknownShort", {"-x", "a.png"}, "unknown option '-x'"},
        UsageCase{"DirectoryMissing", {"a.png", "-C"}, "-C needs a value"},
        UsageCase{"HelpWithValue", {"--help=yes"}, "--help takes no value"},
        UsageCase{"PaletteOfThree",
                  {"--palette", "FFFFFF,AAAAAA,555555", "a.png"},
                  "--palette wants four colours W,L,D,B, not 'FFFFFF,AAAAAA,555555'"},
        UsageCase{"PaletteNotHex",
                  {"--palette", "FFFFFF,AAAAAA,55555G,000000", "a.png"},
                  "--palette wants four colours W,L,D,B as six hex digits each, lightest first, "
                  "not 'FFFFFF,AAAAAA,55555G,000000'"},
        UsageCase{"PaletteTwice",
                  {"--palette", "FFFFFF,000000,AAAAAA,000000", "a.png"},
                  "--palette names 000000 twice"},
        UsageCase{"ExactAndPalette",
                  {"--exact", "--palette", "FFFFFF,AAAAAA,555555,000000", "a.png"},
                  "--exact and --palette cannot be used together"},
        UsageCase{"AlignTooFar",
                  {"--align", "16,0", "a.png"},
                  "--align wants a whole number from 0 to 15, not '16'"},
        UsageCase{"AlignOfOne",
                  {"--align", "3", "a.png"},
                  "--align wants X,Y (each 0 to 15) or auto, not '3'"},
        UsageCase{"AlignAndHalfAligned",
                  {"--half-aligned", "--align", "8,0", "a.png"},
                  "--half-aligned and --align cannot be used together"},
        UsageCase{"BareAndFrame",
                  {"--bare", "--frame", "1,2,3,4", "a.png"},
                  "--bare and --frame cannot be used together"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
