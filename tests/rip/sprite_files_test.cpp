// OUT.json names each input as its line does, and is JSON whatever the name:
// a file system allows any bytes but the slash and NUL.
#include "rip/sprite_files.h"

#include <gtest/gtest.h>

namespace {

// Bytes that form valid UTF-8 pass through unchanged, while each byte that doesn't is escaped by
// its own value, so the three bytes of the overlong form give three escapes.
TEST(SpriteFilesTest, EveryNameIsAJsonString) {
    struct Case {
        const char* what;
        std::string name, json;
    };
    const std::vector<Case> cases = {
        {"plain", "play.mkv@00:01.500", R"("play.mkv@00:01.500")"},
        {"quotes and backslashes", "a\"b\\c.png", R"("a\"b\\c.png")"},
        {"control characters", "a\nb\x1f.png", R"("a\u000ab\u001f.png")"},
        {"UTF-8", "caf\xc3\xa9 \xf0\x9f\x8e\xae.png", "\"caf\xc3\xa9 \xf0\x9f\x8e\xae.png\""},
        {"a byte that is no UTF-8", "a\xff.png", R"("a\u00ff.png")"},
        {"a sequence cut short", "a\xc3", R"("a\u00c3")"},
        {"an overlong form", "\xe0\x80\xaf", R"("\u00e0\u0080\u00af")"},
        {"a surrogate", "\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
    };
    for (const Case& c : cases) EXPECT_EQ(rip::JsonString(c.name), c.json) << c.what;
}

TEST(SpriteFilesTest, TheCelsNameWhereEachWasSeen) {
    sprites::SpriteSheet sheet;
    sheet.cels = {{2, 1, {3, sprites::kClear}}, {1, 1, {2}}};
    // Runs parallel to the cels: the first was seen in inputs 4 and 7, the second in 7 alone.
    sheet.seen = {{{4, 10, 20, sprites::Flip::None}, {7, 11, 20, sprites::Flip::X}},
                  {{7, 30, 40, sprites::Flip::XY}}};
    sheet.tracks = {{0, 1}};
    const sprites::Packed packed = sprites::Pack(sheet.cels);
    const std::string json = rip::CelsJson(
        sheet, packed, [](std::size_t t) { return std::string(t == 4 ? "f4" : "f7"); });
    // The text is compared whole, so spacing and key order count too. The second cel's x is 3
    // because the first covers columns 0 and 1 and column 2 stays free.
    EXPECT_EQ(json,
              "{\"cels\": [\n"
              "  {\"x\": 0, \"y\": 0, \"w\": 2, \"h\": 1, \"seen\": [\n"
              "    {\"input\": \"f4\", \"x\": 10, \"y\": 20, \"flip\": \"none\"},\n"
              "    {\"input\": \"f7\", \"x\": 11, \"y\": 20, \"flip\": \"x\"}]},\n"
              "  {\"x\": 3, \"y\": 0, \"w\": 1, \"h\": 1, \"seen\": [\n"
              "    {\"input\": \"f7\", \"x\": 30, \"y\": 40, \"flip\": \"xy\"}]}],\n"
              " \"tracks\": [\n"
              "  [0, 1]]}\n");
}

}  // namespace
