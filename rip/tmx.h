#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "level/placement.h"

namespace rip {

// The tile set's picture as the map names it: the file beside the map, and
// its blocks' layout.
struct TileSheet {
    std::string image;  // the file name, relative to the map's folder
    int columns = 0;    // blocks to a row
    std::size_t count = 0;
    int width = 0, height = 0;  // in pixels
};

// A Tiled map (TMX): orthogonal, 16 x 16 tiles, as wide and high as the
// largest region, one tile layer a region (its cells from the top-left,
// 0 where no view saw), CSV data. A cell of block n is tile n + 1. Each
// layer names its region's picture (`pictures`, file names beside the map)
// in a property "picture", so that a later run knows which files it wrote.
std::string TiledMap(std::span<const level::Region> regions, const TileSheet& sheet,
                     std::span<const std::string> pictures);

// What a map's text says of the region pictures its run wrote: the names of
// its layers' "picture" properties, unescaped, and how many layers it has
// (a map of an earlier version named no picture).
struct MapPictures {
    std::vector<std::string> names;
    std::size_t layers = 0;
};
MapPictures PicturesNamedBy(std::string_view map);

}  // namespace rip
