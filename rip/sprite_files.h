#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "reading/palette.h"
#include "sprites/sprite_sheet.h"

namespace rip {

// The files of --sprites OUT.
struct SpriteFiles {
    std::filesystem::path picture, cels, tiles;  // OUT.png, OUT.json, OUT.2bpp
    explicit SpriteFiles(const std::filesystem::path& base);
};

// Frame t's name, as its line gives it.
using FrameName = std::function<std::string(std::size_t)>;

// `text` as a JSON string, quoted.
std::string JsonString(const std::string& text);

// OUT.json's text: each cel's place on the sheet and where it was seen, and
// the tracks.
std::string CelsJson(const sprites::SpriteSheet& sheet, const sprites::Packed& packed,
                     const FrameName& name);

// Writes the three files, each staged and synced, then put in place: the
// picture and tiles before the cels that name places on them. Throws
// io::FileError.
void WriteSprites(const SpriteFiles& files, const sprites::SpriteSheet& sheet,
                  const FrameName& name, const reading::Palette& palette);

// "sprites: 23 cels in 5 tracks, OUT.png"
std::string DescribeSprites(const SpriteFiles& files, const sprites::SpriteSheet& sheet);

}  // namespace rip
