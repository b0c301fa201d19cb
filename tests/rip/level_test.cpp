// --level on generated levels: the views of a scrolling level, with sprites, in
// random order, ripped with --align auto and placed on one map, against the
// truth of the level they were cut from. The map is read as Tiled reads it,
// with an XML parser, and drawn again from its own tile sheet.
#include "support/level.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <span>
#include <sstream>
#include <thread>

#include "capture/crop.h"
#include "capture/grey.h"
#include "reading/palette.h"
#include "rip/command.h"
#include "rip/level_file.h"
#include "rip/png.h"
#include "support/child.h"
#include "support/rip_in_process.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

using capture::Picture;
using testing_support::TempDir;
// The side of a map cell in pixels. The map's tile size is checked against it, and the drawing and
// comparing below step by it.
constexpr int kSide = 16;

// One layer of the map. The cells lie row by row from the top left, so in a layer 30 wide, cell
// 2,1 is at 1 * 30 + 2 = 32. At checks no bounds: ExpectConsistent compares the number of cells
// with the size.
struct Layer {
    int width = 0, height = 0;
    std::string picture;               // the region picture its property names
    std::vector<std::uint32_t> cells;  // tile numbers, 0 for none
    std::uint32_t At(int x, int y) const { return cells[static_cast<std::size_t>(y * width + x)]; }
};

// What ReadMap takes from the file, unchecked except where it says so. Fields stay 0 or empty when
// their element is absent, which ExpectConsistent or the caller's own checks then notice.
struct Map {
    int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    int firstGid = 0, tileCount = 0, columns = 0, imageWidth = 0, imageHeight = 0;
    std::string image;
    std::vector<Layer> layers;
};

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// The attribute's text, or a recorded failure and an empty string when it is absent. xmlGetProp
// hands back an allocated copy, which has to be released with xmlFree once its text is in the
// string.
std::string Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) {
        ADD_FAILURE() << "no " << name << " on <" << node->name << ">";
        return {};
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The whole text has to be a number: "16px" is parsed as 16 but stops short of the end and fails
// the test. Empty text leaves value at -1, a size no valid map has.
int Number(xmlNode* node, const char* name) {
    const std::string text = Attribute(node, name);
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size())
        << name << "=\"" << text << "\" is not a number";
    return value;
}

// The type is checked first because the children of an element include the white space between
// tags, as text nodes; those are passed over here.
bool Named(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Tiled's CSV: numbers between commas and line breaks.
std::vector<std::uint32_t> Csv(const std::string& text) {
    std::vector<std::uint32_t> numbers;
    std::string field;
    std::istringstream fields(text);
    // Line breaks end up inside the fields and are taken out there: "1,2,\n3" splits into "1", "2"
    // and "\n3", and the last becomes 3. A field of nothing but white space makes stoul throw,
    // which fails the test.
    while (std::getline(fields, field, ',')) {
        field.erase(std::remove_if(field.begin(), field.end(), ::isspace), field.end());
        numbers.push_back(static_cast<std::uint32_t>(std::stoul(field)));
    }
    return numbers;
}

Map ReadMap(const std::filesystem::path& file) {
    // The document is freed on each way out by its deleter. Everything taken from the tree is
    // copied into strings and numbers, so the map outlives it. XML_PARSE_NONET keeps the parser
    // from fetching anything over the network.
    const Document document(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc);
    Map map;
    if (!document) {
        ADD_FAILURE() << file << " is not well-formed XML";
        return map;
    }
    xmlNode* root = xmlDocGetRootElement(document.get());
    EXPECT_TRUE(Named(root, "map"));
    EXPECT_EQ(Attribute(root, "orientation"), "orthogonal");
    map.width = Number(root, "width"), map.height = Number(root, "height");
    map.tileWidth = Number(root, "tilewidth"), map.tileHeight = Number(root, "tileheight");
    // Siblings are walked in document order, so the layers come out in the order of the file.
    // Tests rely on that when they match layer n with the picture of region n + 1.
    for (xmlNode* node = root->children; node; node = node->next) {
        if (Named(node, "tileset")) {
            map.firstGid = Number(node, "firstgid"), map.tileCount = Number(node, "tilecount");
            map.columns = Number(node, "columns");
            // The sheet's tiles have to be as large as the map's cells. This compares with sizes
            // read from the root above, before the walk began.
            EXPECT_EQ(Number(node, "tilewidth"), map.tileWidth);
            EXPECT_EQ(Number(node, "tileheight"), map.tileHeight);
            for (xmlNode* image = node->children; image; image = image->next)
                if (Named(image, "image")) {
                    map.image = Attribute(image, "source");
                    map.imageWidth = Number(image, "width");
                    map.imageHeight = Number(image, "height");
                }
        } else if (Named(node, "layer")) {
            // The reference stays valid while this layer is filled, since the next emplace_back
            // happens only at a later layer element.
            Layer& layer = map.layers.emplace_back();
            layer.width = Number(node, "width"), layer.height = Number(node, "height");
            for (xmlNode* data = node->children; data; data = data->next)
                if (Named(data, "properties")) {
                    // The value is read just for the property named "picture". A layer without one
                    // keeps an empty picture name, which is no failure here.
                    for (xmlNode* property = data->children; property; property = property->next)
                        if (Named(property, "property") && Attribute(property, "name") == "picture")
                            layer.picture = Attribute(property, "value");
                } else if (Named(data, "data")) {
                    EXPECT_EQ(Attribute(data, "encoding"), "csv");
                    // xmlNodeGetContent allocates the text, so it is freed after Csv has turned it
                    // into numbers.
                    xmlChar* text = xmlNodeGetContent(data);
                    layer.cells = Csv(reinterpret_cast<const char*>(text));
                    xmlFree(text);
                }
        }
    }
    return map;
}

// The map's parts agree: tiles of 16, the sheet as large as its attributes
// say and holding every tile, each layer as large as the map, each cell a
// tile of the sheet or 0.
void ExpectConsistent(const Map& map, const Picture& sheet) {
    // The ASSERTs below leave this function but not the test that called it: the failure is
    // recorded and the caller goes on.
    EXPECT_EQ(map.tileWidth, kSide);
    EXPECT_EQ(map.tileHeight, kSide);
    EXPECT_EQ(map.firstGid, 1);
    EXPECT_EQ(sheet.Width(), map.imageWidth);
    EXPECT_EQ(sheet.Height(), map.imageHeight);
    EXPECT_EQ(map.imageWidth, map.columns * kSide);
    // At most, not equal, because the last row of the sheet may be partly filled: 8 columns and 3
    // rows have room for 24 tiles, and 20 are fine.
    EXPECT_LE(map.tileCount, map.columns * (map.imageHeight / kSide));
    for (const Layer& layer : map.layers) {
        EXPECT_EQ(layer.width, map.width);
        EXPECT_EQ(layer.height, map.height);
        // Checked before the cells are used, since Layer::At computes an index from the width
        // without looking at the size.
        ASSERT_EQ(layer.cells.size(), static_cast<std::size_t>(map.width * map.height));
        // The first tile has number 1, so the valid cells are 0 for none and 1 to tileCount
        // inclusive.
        for (const std::uint32_t cell : layer.cells)
            ASSERT_LE(cell, static_cast<std::uint32_t>(map.tileCount));
    }
}

// A layer drawn as Tiled draws it, from the sheet; cells without a tile stay
// kClear.
Picture DrawLayer(const Layer& layer, const Picture& sheet, int columns) {
    Picture drawn(layer.width * kSide, layer.height * kSide, rip::kClear);
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x)
            if (const std::uint32_t tile = layer.At(x, y); tile != 0) {
                // Tile numbers start at 1, so 1 is taken off before they are split into column and
                // row. In a sheet of 16 columns, tile 18 gives 17 % 16 = 1 and 17 / 16 = 1: its
                // corner is at pixel 16,16.
                const int left =
                    static_cast<int>((tile - 1) % static_cast<std::uint32_t>(columns)) * kSide;
                const int top =
                    static_cast<int>((tile - 1) / static_cast<std::uint32_t>(columns)) * kSide;
                for (int j = 0; j < kSide; ++j)
                    for (int i = 0; i < kSide; ++i)
                        drawn.Set(x * kSide + i, y * kSide + j, sheet.At(left + i, top + j));
            }
    return drawn;
}

// Compares one cell of each picture pixel by pixel. The positions are in cells, not pixels, and
// the caller has to keep them inside both pictures.
bool SameCell(const Picture& a, int ax, int ay, const Picture& b, int bx, int by) {
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
            if (a.At(ax * kSide + i, ay * kSide + j) != b.At(bx * kSide + i, by * kSide + j))
                return false;
    return true;
}

// Each cell of the picture as a number: equal cells, equal numbers.
std::vector<int> CellIds(const Picture& picture,
                         std::map<std::vector<capture::PixelWord>, int>& ids) {
    // The caller passes the same ids to two pictures to make their numbers comparable. Only whole
    // cells count: a picture 40 pixels wide gives 2 cells in a row, and the last 8 columns are
    // ignored.
    std::vector<int> cells;
    for (int y = 0; y + kSide <= picture.Height(); y += kSide)
        for (int x = 0; x + kSide <= picture.Width(); x += kSide) {
            std::vector<capture::PixelWord> pixels;
            for (int j = 0; j < kSide; ++j)
                for (int i = 0; i < kSide; ++i) pixels.push_back(picture.At(x + i, y + j));
            // A new cell takes the size of the map before it goes in, so numbers run 0, 1, 2 in
            // order of first sight. A cell seen before keeps its number, as try_emplace leaves the
            // existing entry alone.
            cells.push_back(ids.try_emplace(pixels, static_cast<int>(ids.size())).first->second);
        }
    return cells;
}

struct Outcome {
    std::string out;  // both streams
    int status;
};

// Rips the files in this process with OUT set to "out" in the folder, so the map is out.tmx, its
// sheet out-tiles.png and the first region's picture out.png. Runs in the same folder also share
// its tile set.
Outcome RipLevel(const TempDir& dir, const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {
        "-C", dir.Path().string(), "--bare", "--align", "auto", "--level", (dir / "out").string()};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const testing_support::RipResult run = testing_support::RipInProcess(arguments);
    return {run.out + run.err, run.status};
}

// "out.tmx: 58 of 60 views placed, in 1 region; 2 left out"
struct Said {
    // A count of -1 can't come from a matched line, so a missing line is not mistaken for 0
    // regions or 0 views.
    int placed = -1, views = -1, regions = -1, leftOut = -1;
};
Said LevelLine(const std::string& out) {
    // The optional s lets the pattern match "1 view" and "1 region" as well as the plurals. It is
    // searched for in both streams joined, wherever the line stands.
    const std::regex line(
        R"(out\.tmx: (\d+) of (\d+) views? placed, in (\d+) regions?; (\d+) left out)");
    std::smatch match;
    Said said;
    if (std::regex_search(out, match, line))
        said = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
    else
        ADD_FAILURE() << "no level line in:\n" << out;
    return said;
}

// The parameter is a seed. It makes the level and is also passed to WriteViews, so a failing seed
// can be run again by itself.
class LevelMapTest : public testing::TestWithParam<std::uint32_t> {};

// Checks two things in turn: the map, its sheet and its picture agree with each other, and the
// picture is the level the views were cut from. The second needs a search, as a map says nothing
// of where in the level it begins.
TEST_P(LevelMapTest, ViewsInRandomOrderMakeTheLevelsMap) {
    const testing_support::Level level = testing_support::MakeLevel(GetParam());
    TempDir shots, dir;
    const Outcome run = RipLevel(dir, testing_support::WriteViews(shots.Path(), level, GetParam()));
    ASSERT_EQ(run.status, 0) << run.out;
    const Said said = LevelLine(run.out);
    EXPECT_EQ(said.views, 60);
    EXPECT_EQ(said.regions, 1);

    const Map map = ReadMap(dir / "out.tmx");
    ASSERT_EQ(map.image, "out-tiles.png");
    const Picture sheet = rip::ReadPngFile(dir / map.image);
    ExpectConsistent(map, sheet);
    // An ASSERT because front() on an empty list is undefined.
    ASSERT_EQ(map.layers.size(), 1u);
    const Layer& layer = map.layers.front();
    const Picture drawn = rip::ReadPngFile(dir / "out.png");
    // The picture must have the layer's exact size, or SameCell below would read outside it.
    ASSERT_EQ(drawn.Width(), layer.width * kSide);
    ASSERT_EQ(drawn.Height(), layer.height * kSide);

    // Drawn from the sheet, the layer is the picture, cell by cell.
    const Picture fromSheet = DrawLayer(layer, sheet, map.columns);
    // Cells that have a tile. They are the whole against which the share of right cells is taken,
    // so parts of the level that no view saw don't count against the map.
    std::size_t covered = 0;
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x)
            if (layer.At(x, y) != 0) {
                ++covered;
                EXPECT_TRUE(SameCell(fromSheet, x, y, drawn, x, y)) << "cell " << x << "," << y;
            }

    // Where the map lies in the level: the shift at which most cells agree.
    std::map<std::vector<capture::PixelWord>, int> ids;
    // Both calls use one ids map, so equal numbers mean equal pixels in either picture. The search
    // below then compares two integers for a pair of cells instead of 256 pixels.
    const std::vector<int> truth = CellIds(level.picture, ids);
    const std::vector<int> mapped = CellIds(drawn, ids);
    const int levelAcross = level.picture.Width() / kSide,
              levelDown = level.picture.Height() / kSide;
    std::size_t best = 0;
    // The shifts run from the map lying just before the level to just past it, so every overlap is
    // tried, including those where the map sticks out.
    for (int dy = -layer.height; dy <= levelDown; ++dy)
        for (int dx = -layer.width; dx <= levelAcross; ++dx) {
            std::size_t right = 0;
            for (int y = 0; y < layer.height; ++y)
                for (int x = 0; x < layer.width; ++x) {
                    const int lx = x + dx, ly = y + dy;
                    // The sum grows by 1 when the whole condition holds. The bounds stand before
                    // the lookup in truth, as && stops at the first false: without them a cell
                    // outside the level would read past the vector or into a neighbouring row.
                    right += layer.At(x, y) != 0 && lx >= 0 && ly >= 0 && lx < levelAcross &&
                             ly < levelDown &&
                             mapped[static_cast<std::size_t>(y * layer.width + x)] ==
                                 truth[static_cast<std::size_t>(ly * levelAcross + lx)];
                }
            best = std::max(best, right);
        }
    // If no cell were covered this would be 0 / 0, which is not a number, and the comparison below
    // would fail as it should.
    const double share = static_cast<double>(best) / static_cast<double>(covered);
    std::cout << "seed " << GetParam() << ": " << said.placed << " of 60 views placed, "
              << said.leftOut << " left out; " << best << " of " << covered
              << " cells the level's own (" << 100 * share << " %)\n";
    // Not every cell has to be right: out of 1000 covered cells, up to 10 may differ from the
    // level.
    EXPECT_GE(share, 0.99);
}

// The end of Range is left out, so the seeds are 1 to 6.
INSTANTIATE_TEST_SUITE_P(Seeds, LevelMapTest, testing::Range(1u, 7u));

// Two levels with nothing in common give a region each: two layers, two
// pictures.
TEST(LevelTest, TwoLevelsGiveTwoRegions) {
    TempDir shots, dir;
    const testing_support::Level first = testing_support::MakeLevel(21);
    const testing_support::Level second = testing_support::MakeLevel(22);
    std::vector<std::string> files = testing_support::WriteViews(shots.Path(), first, 1, "a");
    const std::vector<std::string> other =
        testing_support::WriteViews(shots.Path(), second, 2, "b");
    // The prefixes "a" and "b" keep the two sets of files apart in one folder, and tell below
    // which level a line belongs to.
    files.insert(files.end(), other.begin(), other.end());
    const Outcome run = RipLevel(dir, files);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(LevelLine(run.out).regions, 2) << run.out;
    // No view of either level is ripped at a grid decided wrongly: its blocks
    // would start a region of their own. Those undecided are left out.
    const std::regex decided(R"(([ab])-(\d+)\.png: .*aligned (\d+),(\d+))");
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // Lines without an alignment are passed over: they belong to views left undecided, or are
        // not about a view.
        if (!std::regex_search(line, match, decided)) continue;
        const auto& view = (match[1] == "a" ? first : second).views[std::stoul(match[2])];
        // The first grid line at or after the view's left edge. With view.x = 35, 35 % 16 = 3 and
        // the grid starts at 13; with view.x = 32 the inner result is 16, which the outer
        // remainder turns into 0.
        EXPECT_EQ(std::stoi(match[3]), (kSide - view.x % kSide) % kSide) << line;
        EXPECT_EQ(std::stoi(match[4]), (kSide - view.y % kSide) % kSide) << line;
    }
    const Map map = ReadMap(dir / "out.tmx");
    EXPECT_EQ(map.layers.size(), 2u);
    // Both layers share one sheet, and both must have the map's width and height, however large
    // their own regions are.
    ExpectConsistent(map, rip::ReadPngFile(dir / map.image));
    EXPECT_TRUE(std::filesystem::exists(dir / "out.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out-2.png"));
}

// A view of only blank and repeated blocks could go anywhere: it is left out,
// and starts no region of its own.
TEST(LevelTest, AViewThatCouldGoAnywhereIsLeftOut) {
    // The same views are ripped twice, in separate folders, without and then with the two extra
    // pictures. Comparing the two lines leaves open how many views of this level get placed.
    const testing_support::Level level = testing_support::MakeLevel(3, 40, 20, 30);
    TempDir shots;
    std::vector<std::string> files = testing_support::WriteViews(shots.Path(), level, 3);
    TempDir without;
    const Said before = LevelLine(RipLevel(without, files).out);

    // The sky, and a wall of one of the level's blocks: copied from the
    // level, so the wall's block is one that the map holds.
    Picture wall(capture::kDisplayWidth, capture::kDisplayHeight, capture::kWhite);
    const Picture& view = level.views.front().picture;
    // Bands 16 rows high alternate: rows 0 to 15 stay white, and rows 16 to 31 repeat the 16 x 16
    // piece of the view that starts at 48,112. Shifted sideways by 16 or down by 32, the pattern
    // looks the same.
    for (int y = 0; y < wall.Height(); ++y)
        for (int x = 0; x < wall.Width(); ++x)
            if ((y / kSide) % 2 == 1) wall.Set(x, y, view.At(x % kSide + 48, y % kSide + 112));
    for (const auto& [name, picture] :
         {std::pair{"sky.png",
                    Picture(capture::kDisplayWidth, capture::kDisplayHeight, capture::kWhite)},
          std::pair{"wall.png", wall}}) {
        // Each goes in at the front, so the run meets wall.png, then sky.png, before any view of
        // the level. WriteBytes then uses files.front(), the path just inserted.
        files.insert(files.begin(), (shots / name).string());
        testing_support::WriteBytes(files.front(), testing_support::EncodePng(picture));
    }
    TempDir with;
    const Said after = LevelLine(RipLevel(with, files).out);
    EXPECT_EQ(after.views, before.views + 2);
    EXPECT_EQ(after.placed, before.placed);
    // Both extras, and no view besides, are added to those left out: the placed views and the
    // regions have to stay as they were.
    EXPECT_EQ(after.leftOut, before.leftOut + 2);
    EXPECT_EQ(after.regions, before.regions);
}

// The sheet and the level's picture are drawn in the run's palette: views in
// green give a green map (and clear where no view saw).
TEST(LevelTest, DrawsInTheRunsPalette) {
    const reading::Palette& green = reading::kKnownPalettes[6];
    const testing_support::Level level = testing_support::MakeLevel(6, 40, 20, 8);
    TempDir shots, dir;
    std::vector<std::string> files;
    for (std::size_t n = 0; n < level.views.size(); ++n) {
        // A copy, since the level is const. Each pixel is replaced by the green of the same colour
        // index, so the shapes are unchanged and just the colours differ.
        Picture view = level.views[n].picture;
        for (int y = 0; y < view.Height(); ++y)
            for (auto& pixel : view.ScanLine(y))
                pixel = green[static_cast<std::size_t>(capture::ColourIndex(pixel))];
        files.push_back((shots / ("green-" + std::to_string(n) + ".png")).string());
        testing_support::WriteBytes(files.back(), testing_support::EncodePng(view));
    }
    const Outcome run = RipLevel(dir, files);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto inGreen = [&](capture::PixelWord pixel) {
        return std::find(green.begin(), green.end(), pixel) != green.end();
    };
    const Picture sheet = rip::ReadPngFile(dir / "out-tiles.png");
    // No pixel of the sheet may be clear or grey, including those of places after the last tile.
    for (int y = 0; y < sheet.Height(); ++y)
        for (const auto pixel : sheet.ScanLine(y)) ASSERT_TRUE(inGreen(pixel)) << std::hex << pixel;
    // Each region's picture, where its layer has a tile.
    const Map map = ReadMap(dir / "out.tmx");
    // Without a layer the loop below would check nothing and pass.
    ASSERT_FALSE(map.layers.empty());
    for (std::size_t n = 0; n < map.layers.size(); ++n) {
        const std::string name = n == 0 ? "out.png" : "out-" + std::to_string(n + 1) + ".png";
        const Picture drawn = rip::ReadPngFile(dir / name);
        for (int y = 0; y < drawn.Height(); ++y)
            for (int x = 0; x < drawn.Width(); ++x)
                if (map.layers[n].At(x / kSide, y / kSide) != 0) {
                    // Just cells with a tile are checked, as the others are kClear, which is no
                    // colour of the palette.
                    ASSERT_TRUE(inGreen(drawn.At(x, y)))
                        << name << ": " << std::hex << drawn.At(x, y);
                }
    }
}

// No map when nothing can be written or nothing was ripped: the line names
// the map's file and says why, and the run fails.
TEST(LevelTest, SaysWhyNoMapIsWritten) {
    TempDir shots;
    const std::string view = (shots / "view.png").string();
    // The level is a temporary that lives until the end of this statement, long enough for its
    // first view to be encoded and written.
    testing_support::WriteBytes(
        view,
        testing_support::EncodePng(testing_support::MakeLevel(4, 40, 20, 1).views[0].picture));
    const std::string notPng = (shots / "not.png").string();
    testing_support::WriteBytes(notPng, std::vector<std::byte>(100, std::byte{'x'}));
    // Each text is looked for inside the error output, because the full message starts with the
    // path of a temporary folder that changes from run to run.
    const struct {
        const char* name;
        std::string level, file, said;
    } cases[] = {
        {"a folder that is not there", "missing/out", view,
         "missing/out.tmx: Cannot write out.tmx: No such file or directory"},
        {"nothing ripped", "out", notPng, "out.tmx: 0 of 0 views placed"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string level = (dir / c.level).string();
        const testing_support::RipResult run = testing_support::RipInProcess(
            {"-C", dir.Path().string(), "--bare", "--level", level, c.file});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
        // A failed run must not leave a map behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(dir / (c.level + ".tmx"))) << c.name;
    }
}

// --level and --sheet never write over an input or the tile set, whatever
// name or link leads there: refused before anything is ripped.
TEST(LevelTest, OutputsNeverReplaceInputs) {
    const testing_support::Level level = testing_support::MakeLevel(4, 40, 20, 3);
    TempDir dir;
    std::vector<std::string> files = testing_support::WriteViews(dir.Path(), level, 4, "shot");
    const std::filesystem::path shot = files.front();  // shot-N.png
    // The name without its .png: given as OUT, its first region's picture would be the input
    // itself.
    const std::string stem = (dir / shot.stem()).string();
    std::filesystem::create_symlink(shot, dir / "linked.png");
    // The link is made before tiles.bin is there, which a symbolic link allows. It gives the tile
    // set a second name that ends in .png, as a level's picture does.
    std::filesystem::create_symlink(dir / "tiles.bin", dir / "set.png");
    testing_support::WriteBytes(dir / "tiles.bin", {});
    const std::vector<std::byte> before = testing_support::ReadBytes(shot);
    // The cases reach a protected file by its own name, through a link, or by the number that
    // later regions add: with OUT "shot", those pictures are named shot-N.png, just like the
    // inputs.
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string said;
    } cases[] = {
        {"the level's picture", {"--level", stem}, "would replace the input"},
        {"a link to an input", {"--level", (dir / "linked").string()}, "would replace the input"},
        {"a region's picture", {"--level", (dir / "shot").string()}, "would replace the input"},
        {"the sheet", {"--sheet", shot.string()}, "the sheet would replace the input"},
        {"a link to the tile set", {"--level", (dir / "set").string()}, "would replace tiles.bin"},
        {"the tile set's sheet",
         {"--sheet", (dir / "tiles.bin").string()},
         "would replace tiles.bin"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"-C", dir.Path().string(), "--bare"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), files.begin(), files.end());
        const testing_support::RipResult run = testing_support::RipInProcess(arguments);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
        // Refusal has to come before the first input is ripped. Empty output, an unchanged input
        // and a tile set that is still empty show this from three sides.
        EXPECT_EQ(run.out, "") << c.name << ": nothing may be ripped";
        EXPECT_EQ(testing_support::ReadBytes(shot), before) << c.name;
        EXPECT_TRUE(testing_support::ReadBytes(dir / "tiles.bin").empty()) << c.name;
    }
}

// A rerun that makes fewer regions takes the earlier run's extra pictures away.
TEST(LevelTest, ARerunLeavesNoPictureOfAnEarlierRegion) {
    TempDir shots, dir;
    std::vector<std::string> files;
    for (const auto& [seed, prefix] : {std::pair{3u, "three"}, std::pair{5u, "five"}}) {
        const testing_support::Level level = testing_support::MakeLevel(seed, 40, 20, 12);
        const auto views = testing_support::WriteViews(shots.Path(), level, seed, prefix);
        // The 12 views of the first level come first and those of the second after them, so
        // cutting the list to 12 below leaves exactly the first level.
        files.insert(files.end(), views.begin(), views.end());
    }
    const auto picture = [&](int region) {
        return dir / (region == 1 ? "out.png" : "out-" + std::to_string(region) + ".png");
    };
    const int before = LevelLine(RipLevel(dir, files).out).regions;
    // With a single region there would be no extra picture to take away, and the test would prove
    // nothing.
    ASSERT_GE(before, 2);
    ASSERT_TRUE(std::filesystem::exists(picture(before)));
    // The second run starts without the first run's blocks, while the map and pictures of the
    // first stay in place for it to tidy up.
    std::filesystem::remove(dir / "tiles.bin");
    files.resize(12);
    const int after = LevelLine(RipLevel(dir, files).out).regions;
    ASSERT_LT(after, before);
    // Pictures 1 to after must be there and those from after + 1 to before must be gone, so both a
    // leftover and a picture removed by mistake are found.
    for (int region = 1; region <= before; ++region)
        EXPECT_EQ(std::filesystem::exists(picture(region)), region <= after) << region;
    const Map map = ReadMap(dir / "out.tmx");
    ASSERT_EQ(map.layers.size(), static_cast<std::size_t>(after));
    for (int region = 1; region <= after; ++region)
        EXPECT_EQ(dir / map.layers[static_cast<std::size_t>(region - 1)].picture, picture(region));
}

// The files beside OUT that its own earlier map did not name are the user's:
// a folder of stage-N.png files, a folder of that name and a link stay as they
// were, whatever map was there before. A map of an earlier version named its
// pictures by their number only.
TEST(LevelTest, ALevelRemovesOnlyWhatItsEarlierMapNamed) {
    const testing_support::Level level = testing_support::MakeLevel(4, 40, 20, 1);
    TempDir shots;
    const std::string shot = (shots / "shot.png").string();
    testing_support::WriteBytes(shot, testing_support::EncodePng(level.views[0].picture));
    // No layer names a picture, so the names follow from the number of layers: three regions mean
    // stage.png, stage-2.png and stage-3.png.
    const std::string oldMap =
        "<map>\n <layer id=\"1\" name=\"region 1\">\n </layer>\n"
        " <layer id=\"2\" name=\"region 2\">\n </layer>\n"
        " <layer id=\"3\" name=\"region 3\">\n </layer>\n</map>\n";
    // Besides stage.png, which the run writes anew, this names a plain file, a folder, a link and
    // a path outside the folder. Just the plain file, stage-10.png, may go; being named by the map
    // is not enough for the others.
    const std::string namingMap =
        "<map>\n <layer id=\"1\">\n  <properties>\n"
        "   <property name=\"picture\" value=\"stage.png\"/>\n  </properties>\n </layer>\n"
        " <layer id=\"2\">\n  <properties>\n"
        "   <property name=\"picture\" value=\"stage-10.png\"/>\n  </properties>\n </layer>\n"
        " <layer id=\"3\">\n  <properties>\n"
        "   <property name=\"picture\" value=\"stage-4.png\"/>\n  </properties>\n </layer>\n"
        " <layer id=\"5\">\n  <properties>\n"
        "   <property name=\"picture\" value=\"stage-5.png\"/>\n  </properties>\n </layer>\n"
        " <layer id=\"4\">\n  <properties>\n"
        "   <property name=\"picture\" value=\"../shot.png\"/>\n  </properties>\n </layer>\n"
        "</map>\n";
    const struct {
        const char* name;
        std::string earlierMap;  // none when empty
        std::vector<std::string> removed;
    } cases[] = {
        {"no earlier map", "", {}},
        {"a map of an earlier version, of three regions", oldMap, {"stage-2.png", "stage-3.png"}},
        {"a map that names its pictures", namingMap, {"stage-10.png"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The last two are never removed in these cases: stage-02.png has a leading zero and
        // stage-x.png no number, so they are not the names that regions get.
        const std::vector<std::string> theirs = {"stage-2.png", "stage-3.png", "stage-10.png",
                                                 "stage-02.png", "stage-x.png"};
        // Seven bytes each, so the size check after the run can tell a file left alone from one
        // replaced by a picture.
        for (const std::string& name : theirs)
            testing_support::WriteBytes(dir / name, std::vector<std::byte>(7, std::byte{'u'}));
        std::filesystem::create_directory(dir / "stage-4.png");
        testing_support::WriteBytes(dir / "stage-4.png" / "inside", {});
        testing_support::WriteBytes(dir / "elsewhere", {});
        std::filesystem::create_symlink(dir / "elsewhere", dir / "stage-5.png");
        // With no earlier map, stage.tmx is not created at all; an empty file would be a different
        // case.
        if (!c.earlierMap.empty())
            testing_support::WriteBytes(dir / "stage.tmx", std::as_bytes(std::span(c.earlierMap)));
        const testing_support::RipResult run = testing_support::RipInProcess(
            {"-C", dir.Path().string(), "--bare", "--level", (dir / "stage").string(), shot});
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        for (const std::string& name : theirs) {
            const bool removed =
                std::find(c.removed.begin(), c.removed.end(), name) != c.removed.end();
            EXPECT_EQ(std::filesystem::exists(dir / name), !removed) << c.name << ": " << name;
            if (!removed) {
                EXPECT_EQ(testing_support::ReadBytes(dir / name).size(), 7u)
                    << c.name << ": " << name;
            }
        }
        EXPECT_TRUE(std::filesystem::exists(dir / "stage-4.png" / "inside")) << c.name;
        // is_symlink looks at the link itself, whereas exists would follow it and answer for its
        // target.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "stage-5.png")) << c.name;
        EXPECT_TRUE(std::filesystem::exists(shot)) << c.name;
        const Map map = ReadMap(dir / "stage.tmx");
        ASSERT_EQ(map.layers.size(), 1u) << c.name;
        EXPECT_EQ(map.layers[0].picture, "stage.png") << c.name;
    }
}

// Killed at any moment while it writes the level again and again, with one,
// two or three regions in turn, the run leaves a map that names only whole
// pictures that are there.
TEST(LevelTest, AKillWhileWritingLeavesAMapOfPicturesThatAreThere) {
    // One folder serves all the rounds, so each child starts on whatever the kill before it left
    // behind.
    TempDir dir;
    const rip::LevelFiles files(dir / "stage");
    // Four blocks of tile data, to match the cells below: i % 5 gives 0 for no tile and 1 to 4 for
    // the four blocks.
    std::vector<std::byte> tileSet(4 * capture::kBlockBytes);
    for (std::size_t i = 0; i < tileSet.size(); ++i)
        tileSet[i] = static_cast<std::byte>(i * 37 % 251);
    const auto mapOf = [](std::size_t regions) {
        level::LevelMap map;
        for (std::size_t n = 0; n < regions; ++n) {
            level::Region& region = map.regions.emplace_back();
            // Regions are 30, 31 and 32 cells wide but all 20 high, so the height of each picture,
            // 20 * 16 = 320 pixels, can be checked without knowing which region it shows.
            region.across = 30 + static_cast<int>(n), region.down = 20;
            for (int i = 0; i < region.across * region.down; ++i)
                region.cells.push_back(static_cast<std::uint32_t>((i + n) % 5));
        }
        return map;
    };
    // The fixed seed repeats the same waits in each run of the test, though the exact point at
    // which the kill lands still depends on the machine.
    std::mt19937 random(2027);
    for (int round = 0; round < 100; ++round) {
        // The child sends a byte through this pipe after each finished level, which lets the
        // parent count them and aim the kill at a later one.
        int written[2];
        ASSERT_EQ(::pipe(written), 0);
        const pid_t child = testing_support::StartChild([&] {
            ::close(written[0]);
            for (std::size_t n = 0;; ++n) {
                // The count of regions goes 1, 2, 3, 1 and so on, and the round shifts the start:
                // round 1 begins with 2. So growing and shrinking maps are both interrupted.
                rip::WriteLevel(files, mapOf(1 + (n + static_cast<std::size_t>(round)) % 3),
                                tileSet, reading::kExactGreys, 16);
                if (::write(written[1], "w", 1) != 1) return 1;
            }
        });
        ::close(written[1]);
        char report;
        // Waits for 0, 1 or 2 finished levels. The parent has closed its own writing end, so if
        // the child ends early read returns 0 and the test fails instead of hanging.
        for (unsigned i = random() % 3; i > 0; --i) ASSERT_EQ(::read(written[0], &report, 1), 1);
        // Up to 3999 microseconds more, so the kill falls at varying points within the next
        // writing.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        ::kill(child, SIGKILL);
        // 128 + 9 = 137 says that the signal ended the child. A child that had stopped by itself,
        // after a failed write to the pipe, would give another status.
        ASSERT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);
        ::close(written[0]);
        if (!std::filesystem::exists(files.map)) continue;  // killed before the first map
        const Map map = ReadMap(files.map);
        ASSERT_FALSE(map.layers.empty()) << "round " << round;
        for (const Layer& layer : map.layers) {
            ASSERT_TRUE(std::filesystem::exists(dir / layer.picture))
                << "round " << round << ": " << layer.picture;
            // Reading the picture decodes it, so one that was cut short is found here even though
            // its name exists.
            EXPECT_EQ(rip::ReadPngFile(dir / layer.picture).Height(), 20 * kSide);
        }
    }
}

// --sheet and --level never take the name of tiles.bin or mosaro.bin, in the
// run's folder, even where neither is there yet: the next run would read the
// picture as blocks.
TEST(LevelTest, OutputsNeverTakeTheDataFilesNames) {
    const testing_support::Level level = testing_support::MakeLevel(4, 40, 20, 1);
    TempDir shots;
    const std::string shot = (shots / "shot.png").string();
    testing_support::WriteBytes(shot, testing_support::EncodePng(level.views[0].picture));
    // The third name leads to tiles.bin by a detour through sub, which is created below so that
    // the path resolves. A comparison of the names as text would miss it.
    for (const char* name : {"tiles.bin", "mosaro.bin", "./sub/../tiles.bin"}) {
        TempDir dir;
        std::filesystem::create_directory(dir / "sub");
        const testing_support::RipResult run = testing_support::RipInProcess(
            {"-C", dir.Path().string(), "--sheet", (dir / name).string()});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find("would replace"), std::string::npos) << name << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "tiles.bin")) << name;
        EXPECT_FALSE(std::filesystem::exists(dir / "mosaro.bin")) << name;
    }
}

// OUT names that XML cannot carry as they are: white space is written as
// references, and the map names its sheet by its real name; control
// characters and bytes that are not UTF-8 are refused before the run.
TEST(LevelTest, NamesOfEveryKindMakeAValidMapOrAreRefused) {
    const testing_support::Level level = testing_support::MakeLevel(4, 40, 20, 6);
    TempDir shots;
    const std::vector<std::string> files = testing_support::WriteViews(shots.Path(), level, 4);
    // Two of the strings are split in two because a hex escape takes in every hex digit that
    // follows: "\x01b" would be the single character 0x1b, not a control byte and a b.
    const struct {
        const char* name;
        std::string out;
        bool refused;
    } cases[] = {
        {"a newline", "a\nb", false},
        {"a tab and spaces", "a \tb", false},
        {"XML's own", "a&<'\">", false},
        {"an escape", "a\x1b[31mb", true},
        {"a control byte",
         "a\x01"
         "b",
         true},
        {"not UTF-8",
         "a\xff"
         "b",
         true},
        {"a lone continuation", "a\x80", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<std::string> arguments = {
            "-C",      dir.Path().string(),   "--bare", "--align", "auto",
            "--level", (dir / c.out).string()};
        arguments.insert(arguments.end(), files.begin(), files.end());
        const testing_support::RipResult run = testing_support::RipInProcess(arguments);
        if (c.refused) {
            // A bad name gives status 2, unlike the refusals to replace a file, which give 1.
            EXPECT_EQ(run.status, 2) << c.name;
            EXPECT_NE(run.err.find("control character or is not UTF-8"), std::string::npos)
                << c.name << ": " << run.err;
            // The message is about the name but must not repeat its escape byte, which a terminal
            // would act on.
            EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << c.name << ": name shown raw";
            EXPECT_FALSE(std::filesystem::exists(dir / "tiles.bin")) << c.name;
            continue;
        }
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        const Map map = ReadMap(dir / (c.out + ".tmx"));
        // An XML parser turns a raw newline or tab in an attribute into a space. The name comes
        // back equal only if such characters were written as references, for example &#10; for the
        // newline.
        EXPECT_EQ(map.image, c.out + "-tiles.png") << c.name;
        EXPECT_TRUE(std::filesystem::exists(dir / map.image)) << c.name;
    }
}

}  // namespace
