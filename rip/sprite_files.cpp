/*
 * Turns a sheet of sprite cels into a PNG, a JSON text and a file of tiles that share one base
 * name. WriteSprites packs the cels once and hands the same places to SheetRows and CelsJson, so
 * that a coordinate in the JSON points at the pixels drawn there. The contents of all three are
 * staged before the first is committed, and the JSON is committed last. CelsJson passes frame
 * names through JsonString, which leans on Utf8Length to tell characters from stray bytes.
 */
#include "rip/sprite_files.h"

#include <span>

#include "io/message.h"
#include "io/posix_file.h"
#include "rip/console.h"
#include "rip/png.h"

namespace rip {
namespace {

using io::Message;

// How many bytes of valid UTF-8 start at `at`; 0 where none do.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
    // A char may be signed, and 0xC3 would then compare as a negative number; the cast keeps the
    // ranges below true.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The values left out can start no character: 0x80 to 0xBF only continue one, 0xC0 and 0xC1
    // could only begin overlong forms, and 0xF5 and up lie past U+10FFFF.
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    // Checked before the bytes after the lead are read, so a character cut off by the end of the
    // text gives 0.
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Overlong forms and surrogates are no UTF-8.
    if ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) >= 0xA0) ||
        (lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) >= 0x90))
        return 0;
    return length;
}

}  // namespace

// A JSON string: quotes, backslashes and control characters escaped, and
// each byte of a name that is not UTF-8 (a file system allows any) as the
// character of that number, so that the file is always JSON.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const std::size_t length = Utf8Length(text, at);
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (length == 0 || static_cast<unsigned char>(c) < 0x20)
            out += Message("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        else
            out.append(text, at, length);
        // A bad byte is passed alone, so that the byte after it can still start a good character.
        at += length == 0 ? 1 : length;
    }
    return out + "\"";
}

namespace {

// The rows from `top` on of a sheet `width` x `height`, the cels drawn in
// the greys where `packed` puts them, clear around.
capture::Picture SheetRows(const sprites::SpriteSheet& sheet, const sprites::Packed& packed,
                           int width, int height, int top) {
    capture::Picture rows(width, height - top, kClear);
    for (std::size_t c = 0; c < sheet.cels.size(); ++c) {
        const sprites::Cel& cel = sheet.cels[c];
        for (int y = 0; y < cel.height; ++y) {
            // Rows above `top` come out negative and are passed over: with top 16, a cel placed at
            // y 10 has its row 6 drawn on row 0.
            const int row = packed.at[c].y + y - top;
            if (row < 0 || row >= rows.Height()) continue;
            const auto line = rows.ScanLine(row);
            // A clear pixel is dropped before the grey is looked up, and what the sheet already
            // has there stays.
            for (int x = 0; x < cel.width; ++x)
                if (const std::uint8_t p = cel.pixels[static_cast<std::size_t>(y * cel.width + x)];
                    p != sprites::kClear)
                    line[static_cast<std::size_t>(packed.at[c].x + x)] = capture::kGreyOfIndex[p];
        }
    }
    return rows;
}

}  // namespace

// The endings are added to the name, not exchanged for one it has: a base of walk.v2 gives
// walk.v2.png.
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
            // JsonString brings its own quotes, so the input's %s stands bare while the flip's is
            // quoted here.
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
    io::StagedFile picture(
        files.picture,
        EncodeGreysAs(
            width, height, palette,
            [&](int top) { return SheetRows(sheet, packed, width, height, top); }, true));
    const std::vector<std::byte> tiles = sprites::TilesOf(sheet.cels);
    io::StagedFile tileFile(files.tiles, tiles);
    const std::string json = CelsJson(sheet, packed, name);
    io::StagedFile celFile(files.cels, std::as_bytes(std::span(json)));
    // The staged contents reach the disk before one of them takes its final name; a single call
    // serves all three, as they lie in one folder.
    io::SyncFileSystemOf(files.cels);
    picture.Commit();
    tileFile.Commit();
    // Synced between the commits, so that the new JSON cannot be on the disk under its name ahead
    // of the picture and tiles it describes.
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
