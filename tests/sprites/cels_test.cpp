// Appearances of objects over different backgrounds become cels: one that
// every appearance fits, flipped or not, and apart where a pixel tells them
// apart.
#include "sprites/cels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sprites::CelBook;
using sprites::Flip;
using sprites::kClear;
using sprites::Object;

constexpr int kSide = 4;

// An object drawn as text, a character a pixel: '0'-'3' a shade it shows;
// 'w' or 'k' where it shows the background's white or black; '.' where no
// map told.
Object Drawn(const std::string& rows) {
    Object object{10, 20, kSide, kSide, {}, {}, true};
    for (const char c : rows) {
        const bool shown = c >= '0' && c <= '3';
        object.pixels.push_back(shown ? static_cast<std::uint8_t>(c - '0') : kClear);
        object.behind.push_back(c == 'w' ? 0 : c == 'k' ? 3 : 4);
    }
    return object;
}

TEST(CelsTest, AppearancesJoinTheCelTheyFitAndStayApartWhereAPixelTells) {
    struct Case {
        const char* what;
        std::vector<std::string> seen;    // the appearances, in order
        std::vector<std::size_t> cels;    // the cel each joins
        std::vector<std::string> result;  // each cel's pixels; ' ' transparent
        std::vector<Flip> flips;
    };
    const std::vector<Case> cases = {
        {"over white, then over black: its white pixels show",
         {"w33w"
          "3333"
          "w00w"
          "w33w",
          "k33k"
          "3333"
          "0000"
          "k33k"},
         {0, 0},
         {" 33 "
          "3333"
          "0000"
          " 33 "},
         {Flip::None, Flip::None}},
        {"its legs apart or together: over white, a black pixel tells them apart",
         {"3333"
          "3333"
          "3ww3"
          "3ww3",
          "3333"
          "3333"
          "w33w"
          "w33w"},
         {0, 1},
         {"3333"
          "3333"
          "3  3"
          "3  3",
          "3333"
          "3333"
          " 33 "
          " 33 "},
         {Flip::None, Flip::None}},
        {"seen flipped sideways",
         {"333w"
          "33ww"
          "3www"
          "3www",
          "w333"
          "ww33"
          "www3"
          "www3"},
         {0, 0},
         {"333 "
          "33  "
          "3   "
          "3   "},
         {Flip::None, Flip::X}},
        {"a pixel no map told is left transparent",
         {"3333"
          "3.33"
          "3333"
          "3333"},
         {0},
         {"3333"
          "3 33"
          "3333"
          "3333"},
         {Flip::None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CelBook book;
        for (std::size_t s = 0; s < c.seen.size(); ++s)
            EXPECT_EQ(book.Add(Drawn(c.seen[s]), s), c.cels[s]) << s;
        const std::vector<sprites::Cel> cels = book.Cels();
        ASSERT_EQ(cels.size(), c.result.size());
        for (std::size_t k = 0; k < cels.size(); ++k) {
            std::string drawn;
            for (const std::uint8_t p : cels[k].pixels)
                drawn += p == kClear ? ' ' : static_cast<char>('0' + p);
            EXPECT_EQ(drawn, c.result[k]) << "cel " << k;
        }
        std::vector<Flip> flips;
        for (const auto& seen : book.Seen())
            for (const sprites::Sighting& sighting : seen) flips.push_back(sighting.flip);
        EXPECT_EQ(flips, c.flips);
    }
}

}  // namespace
