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
    explicit LevelFiles(const std::filesystem::path& base);
    const std::filesystem::path& Base() const { return base_; }

private:
    std::filesystem::path base_;
};

// Writes the map of placed views, its tile sheet (the tile set's blocks,
// `columns` to a row) and each region's picture, all in the palette's
// colours, and removes region pictures of an earlier run that the map no
// longer has. Runs writing the same OUT take turns on its folder's lock.
// Throws io::FileError when a file cannot be written.
void WriteLevel(const LevelFiles& files, const level::LevelMap& map,
                std::span<const std::byte> tileSet, const reading::Palette& palette, int columns);

// "OUT.tmx: 58 of 60 views placed, in 1 region; 2 left out", counting
// `undecided` more views left out for their grid.
std::string DescribeLevel(const LevelFiles& files, const level::LevelMap& map,
                          std::size_t undecided);

// "OUT.tmx: 600 frames on 1 region, in 4 layers": a session's map, a layer
// for each band's region.
std::string DescribeSessionLevel(const LevelFiles& files, std::size_t frames, std::size_t regions,
                                 std::size_t layers);

}  // namespace rip
