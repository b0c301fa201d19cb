#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "capture/mode.h"
#include "level/placement.h"
#include "level/view.h"
#include "reading/palette.h"

namespace rip {

// A ripped capture as a view of the level: the tile set's numbers of its
// blocks on the capture's grid.
level::View ViewOf(std::span<const std::byte> capture, capture::CaptureMode mode,
                   std::span<const std::uint32_t> numbers);

// The files of --level OUT.
struct LevelFiles {
    std::filesystem::path map, tiles;
    std::filesystem::path Picture(std::size_t region) const;  // OUT.png, OUT-2.png, ...
    // A file the map names, in the map's folder; empty for a name that
    // leads elsewhere.
    std::filesystem::path Beside(const std::string& name) const;
    explicit LevelFiles(const std::filesystem::path& base);
    const std::filesystem::path& Base() const { return base_; }

private:
    std::filesystem::path base_;
};

// Writes the map of placed views, its tile sheet (the tile set's blocks,
// `columns` to a row) and each region's picture, all in the palette's
// colours, and removes the region pictures that the earlier map there named
// and this one no longer has. Each file is synced before the map that names
// it takes the place of the earlier one. Runs writing the same OUT take
// turns on its folder's lock. Throws io::FileError when a file cannot be
// written; the earlier map then still names only pictures that are there.
void WriteLevel(const LevelFiles& files, const level::LevelMap& map,
                std::span<const std::byte> tileSet, const reading::Palette& palette, int columns);

// "OUT.tmx: 58 of 60 views placed, in 1 region; 2 left out", counting
// `undecided` more views left out for their grid and `doubtful` for a block
// held back.
std::string DescribeLevel(const LevelFiles& files, const level::LevelMap& map,
                          std::size_t undecided, std::size_t doubtful);

// "OUT.tmx: 600 frames on 1 region, in 4 layers": a session's map, a layer
// for each band's region.
std::string DescribeSessionLevel(const LevelFiles& files, std::size_t frames, std::size_t regions,
                                 std::size_t layers);

}  // namespace rip
