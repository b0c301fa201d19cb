/*
 * Writes regions of a level as the text of a Tiled map, and finds in such a text the region
 * pictures it names. TiledMap sizes the map, writes the tile set and has Layer add one layer a
 * region. PicturesNamedBy is a plain text search, no XML parser: it relies on the exact spelling
 * Layer uses and on Escaped keeping quotes and angle brackets out of the values.
 */
#include "rip/tmx.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "io/formats.h"
#include "io/message.h"

namespace rip {
namespace {

using io::Message;

// A file name in an attribute: any character of its own, none of XML's.
std::string Escaped(const std::string& text) {
    // Built character by character in one pass, so the ampersand of a reference just written is
    // not escaped again.
    std::string escaped;
    for (const char c : text) switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            // An attribute's white space is read back as spaces unless written
            // as references; the other control characters are refused before
            // the run (options).
            case '\t':
                escaped += "&#9;";
                break;
            case '\n':
                escaped += "&#10;";
                break;
            case '\r':
                escaped += "&#13;";
                break;
            default:
                escaped += c;
        }
    return escaped;
}

// Written by Layer and searched for by PicturesNamedBy. A change to its text would leave the
// pictures of maps already written unfound. It ends in the opening quote, so the name starts right
// after it.
constexpr std::string_view kPictureProperty = "<property name=\"picture\" value=\"";

std::string Layer(const level::Region& region, int number, int across, int down,
                  const std::string& picture) {
    const std::string name = region.name.empty() ? Message("region %d", number) : region.name;
    // Only layer 1 starts visible; the regions all begin at the top-left and would otherwise cover
    // each other.
    std::string layer = Message(
        " <layer id=\"%d\" name=\"%s\" width=\"%d\" height=\"%d\"%s>\n"
        "  <properties>\n   %s%s\"/>\n  </properties>\n"
        "  <data encoding=\"csv\">\n",
        number, Escaped(name).c_str(), across, down, number == 1 ? "" : " visible=\"0\"",
        std::string(kPictureProperty).c_str(), Escaped(picture).c_str());
    for (int y = 0; y < down; ++y) {
        for (int x = 0; x < across; ++x) {
            // Layers are as large as the map, so a smaller region is filled up with 0, and At is
            // asked only for cells the region has: on a map 5 across, a region 3 across gets 0 at
            // x 3 and 4.
            const bool inside = x < region.across && y < region.down;
            layer += std::to_string(inside ? region.At(x, y) : 0);
            // A comma follows each cell but the very last, at the ends of rows too: 2 x 2 cells
            // read "1,2," and then "3,4".
            if (x + 1 < across || y + 1 < down) layer += ',';
        }
        layer += '\n';
    }
    return layer + "  </data>\n </layer>\n";
}

// An attribute's value as Escaped wrote it, its references read back.
std::string Unescaped(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&amp;", '&'},   {"&lt;", '<'},  {"&gt;", '>'},   {"&quot;", '"'},
        {"&apos;", '\''}, {"&#9;", '\t'}, {"&#10;", '\n'}, {"&#13;", '\r'}};
    std::string plain;
    // Each reference is taken off the front once and its result not looked at again: "&amp;lt;"
    // gives "&lt;", not "<", which is what Escaped was given.
    while (!text.empty()) {
        bool referred = false;
        for (const auto& [reference, c] : kReferences)
            if (text.starts_with(reference)) {
                plain += c, text.remove_prefix(reference.size()), referred = true;
                break;
            }
        // An ampersand that starts none of the references is kept as it stands.
        if (!referred) plain += text.front(), text.remove_prefix(1);
    }
    return plain;
}

}  // namespace

MapPictures PicturesNamedBy(std::string_view map) {
    MapPictures pictures;
    for (std::size_t at = map.find("<layer "); at != std::string_view::npos;
         at = map.find("<layer ", at + 1))
        ++pictures.layers;
    for (std::size_t at = map.find(kPictureProperty); at != std::string_view::npos;
         at = map.find(kPictureProperty, at)) {
        at += kPictureProperty.size();
        // The next quote ends the value, since Escaped writes a quote within a name as a
        // reference.
        const std::size_t end = map.find('"', at);
        // A text cut off inside a name keeps the names found before it.
        if (end == std::string_view::npos) break;
        pictures.names.push_back(Unescaped(map.substr(at, end - at)));
        at = end;
    }
    return pictures;
}

std::string TiledMap(std::span<const level::Region> regions, const TileSheet& sheet,
                     std::span<const std::string> pictures) {
    // Width and height are taken apart, so no one region need be as large as the map: 10 x 4 and 6
    // x 9 give 10 x 9.
    int across = 0, down = 0;
    for (const level::Region& region : regions)
        across = std::max(across, region.across), down = std::max(down, region.down);
    const int side = io::kBlockSide;
    std::string map = Message(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.10\" orientation=\"orthogonal\" renderorder=\"right-down\" "
        "width=\"%d\" height=\"%d\" tilewidth=\"%d\" tileheight=\"%d\" infinite=\"0\" "
        "nextlayerid=\"%zu\" nextobjectid=\"1\">\n"
        " <tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"%d\" tileheight=\"%d\" "
        "tilecount=\"%zu\" columns=\"%d\">\n"
        "  <image source=\"%s\" width=\"%d\" height=\"%d\"/>\n"
        " </tileset>\n",
        across, down, side, side, regions.size() + 1, side, side, sheet.count, sheet.columns,
        Escaped(sheet.image).c_str(), sheet.width, sheet.height);
    // `pictures` must hold a name for each region, in the same order. Layers are numbered from 1,
    // which makes the next free id in the header the count plus one.
    for (std::size_t n = 0; n < regions.size(); ++n)
        map += Layer(regions[n], static_cast<int>(n + 1), across, down, pictures[n]);
    return map + "</map>\n";
}

}  // namespace rip
