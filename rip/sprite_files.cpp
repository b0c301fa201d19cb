#include "rip/sprite_files.h"

#include <span>

#include "io/message.h"
#include "io/posix_file.h"
#include "rip/console.h"
#include "rip/png.h"

namespace rip {
namespace {

using io::Message;

// A JSON string: quotes, backslashes and control characters escaped; the
// bytes of a name that is not UTF-8 pass as they are.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (static_cast<unsigned char>(c) < 0x20)
            out += Message("\\u%04x", static_cast<unsigned>(c));
        else
            out += c;
    }
    return out + "\"";
}

// The sheet's rows from `top` on, the cels drawn in the greys, clear around.
capture::Picture SheetRows(const sprites::SpriteSheet& sheet, const sprites::Packed& packed,
                           int top) {
    capture::Picture rows(packed.width, packed.height - top, kClear);
    for (std::size_t c = 0; c < sheet.cels.size(); ++c) {
        const sprites::Cel& cel = sheet.cels[c];
        for (int y = 0; y < cel.height; ++y) {
            const int row = packed.at[c].y + y - top;
            if (row < 0 || row >= rows.Height()) continue;
            const auto line = rows.ScanLine(row);
            for (int x = 0; x < cel.width; ++x)
                if (const std::uint8_t p = cel.pixels[static_cast<std::size_t>(y * cel.width + x)];
                    p != sprites::kClear)
                    line[static_cast<std::size_t>(packed.at[c].x + x)] = capture::kGreyOfIndex[p];
        }
    }
    return rows;
}

}  // namespace

SpriteFiles::SpriteFiles(const std::filesystem::path& base)
    : picture(base.string() + ".png"),
      cels(base.string() + ".json"),
      tiles(base.string() + ".2bpp") {}

std::string CelsJson(const sprites::SpriteSheet& sheet, const sprites::Packed& packed,
                     const FrameName& name) {
    std::string json = "{\"cels\": [";
    for (std::size_t c = 0; c < sheet.cels.size(); ++c) {
        json += Message("%s\n  {\"x\": %d, \"y\": %d, \"w\": %d, \"h\": %d, \"seen\": [",
                        c == 0 ? "" : ",", packed.at[c].x, packed.at[c].y, sheet.cels[c].width,
                        sheet.cels[c].height);
        for (std::size_t s = 0; s < sheet.seen[c].size(); ++s) {
            const sprites::Sighting& seen = sheet.seen[c][s];
            json += Message("%s\n    {\"input\": %s, \"x\": %d, \"y\": %d, \"flip\": \"%s\"}",
                            s == 0 ? "" : ",", JsonString(name(seen.frame)).c_str(), seen.x, seen.y,
                            sprites::FlipName(seen.flip));
        }
        json += "]}";
    }
    json += "],\n \"tracks\": [";
    for (std::size_t t = 0; t < sheet.tracks.size(); ++t) {
        json += t == 0 ? "\n  [" : ",\n  [";
        for (std::size_t i = 0; i < sheet.tracks[t].size(); ++i)
            json += Message("%s%zu", i == 0 ? "" : ", ", sheet.tracks[t][i]);
        json += "]";
    }
    return json + "]}\n";
}

void WriteSprites(const SpriteFiles& files, const sprites::SpriteSheet& sheet,
                  const FrameName& name, const reading::Palette& palette) {
    const sprites::Packed packed = sprites::Pack(sheet.cels);
    // An empty sheet is a picture of one clear pixel: PNG has no empty picture.
    const int width = std::max(packed.width, 1), height = std::max(packed.height, 1);
    sprites::Packed drawn = packed;
    drawn.width = width, drawn.height = height;
    io::StagedFile picture(
        files.picture,
        EncodeGreysAs(
            width, height, palette, [&](int top) { return SheetRows(sheet, drawn, top); }, true));
    const std::vector<std::byte> tiles = sprites::TilesOf(sheet.cels);
    io::StagedFile tileFile(files.tiles, tiles);
    const std::string json = CelsJson(sheet, packed, name);
    io::StagedFile celFile(files.cels, std::as_bytes(std::span(json)));
    io::SyncFileSystemOf(files.cels);
    picture.Commit();
    tileFile.Commit();
    io::SyncFolderOf(files.cels);
    celFile.Commit();
    io::SyncFolderOf(files.cels);
}

std::string DescribeSprites(const SpriteFiles& files, const sprites::SpriteSheet& sheet) {
    return Message("sprites: %zu cel%s in %zu track%s, %s", sheet.cels.size(),
                   Plural(sheet.cels.size()), sheet.tracks.size(), Plural(sheet.tracks.size()),
                   Quoted(files.picture.string()).c_str());
}

}  // namespace rip
