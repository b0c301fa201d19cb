#include "rip/options.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Args = std::vector<const char*>;

struct ParseCase {
    const char* name;
    Args arguments;
    std::function<void(const rip::Command&)> check;
};
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, SetsTheOptions) {
    const ParseCase& c = GetParam();
    c.check(rip::ParseCommandLine(c.arguments));
}

bool SameFrame(capture::Frame a, capture::Frame b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseTest,
    testing::Values(
        ParseCase{"Defaults",
                  {"a.png"},
                  [](const rip::Command& c) {
                      EXPECT_EQ(c.kind, rip::Command::Kind::Rip);
                      EXPECT_EQ(c.options.files, std::vector<std::string>{"a.png"});
                      EXPECT_TRUE(SameFrame(c.options.frame, capture::kWindowFrame));
                      EXPECT_FALSE(c.options.halfAligned);
                      EXPECT_FALSE(c.options.nearest);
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
                      EXPECT_TRUE(SameFrame(c.options.frame, {1, 2, 3, 4}));
                      EXPECT_EQ(c.options.scale, 3);
                      EXPECT_TRUE(c.options.nearest);
                      EXPECT_EQ(c.options.files, (std::vector<std::string>{"a.png", "b.png"}));
                      EXPECT_EQ(c.options.sheet, "s.png");
                      EXPECT_EQ(c.options.columns, 8);
                  }},
        ParseCase{"AttachedValues",
                  {"-Cout", "--frame=0,10,0,5", "--scale=2", "x.png"},
                  [](const rip::Command& c) {
                      EXPECT_EQ(c.options.directory, "out");
                      EXPECT_TRUE(SameFrame(c.options.frame, {0, 10, 0, 5}));
                      EXPECT_EQ(c.options.scale, 2);
                  }},
        ParseCase{"Bare",
                  {"--bare", "x.png"},
                  [](const rip::Command& c) {
                      EXPECT_TRUE(SameFrame(c.options.frame, capture::kNoFrame));
                  }},
        ParseCase{"SheetAlone",
                  {"--sheet", "s.png"},
                  [](const rip::Command& c) {
                      EXPECT_TRUE(c.options.files.empty());
                      EXPECT_EQ(c.options.columns, capture::kSheetColumns);
                  }},
        ParseCase{"FilesAfterDoubleDash",
                  {"--", "--bare", "-x.png"},
                  [](const rip::Command& c) {
                      EXPECT_EQ(c.options.files, (std::vector<std::string>{"--bare", "-x.png"}));
                      EXPECT_TRUE(SameFrame(c.options.frame, capture::kWindowFrame));
                  }},
        ParseCase{"FilesAmongOptionsKeepTheirOrder",
                  {"b.png", "--bare", "-", "a.png"},
                  [](const rip::Command& c) {
                      EXPECT_EQ(c.options.files, (std::vector<std::string>{"b.png", "-", "a.png"}));
                      EXPECT_TRUE(SameFrame(c.options.frame, capture::kNoFrame));
                  }},
        ParseCase{"HelpNeedsNoFiles",
                  {"--bare", "--help"},
                  [](const rip::Command& c) { EXPECT_EQ(c.kind, rip::Command::Kind::Help); }},
        ParseCase{"Version",
                  {"--version"},
                  [](const rip::Command& c) { EXPECT_EQ(c.kind, rip::Command::Kind::Version); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    Args arguments;
    const char* message;
};
void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, IsRefusedWithWhatIsWrong) {
    const UsageCase& c = GetParam();
    try {
        rip::ParseCommandLine(c.arguments);
        FAIL() << "accepted";
    } catch (const rip::UsageError& error) {
        EXPECT_STREQ(error.what(), c.message);
    }
}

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
        UsageCase{"ColumnsWithoutSheet", {"--columns", "4", "a.png"}, "--columns is for --sheet"},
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
        UsageCase{"BareAndFrame",
                  {"--bare", "--frame", "1,2,3,4", "a.png"},
                  "--bare and --frame cannot be used together"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
