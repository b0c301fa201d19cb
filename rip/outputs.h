#pragma once

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "rip/options.h"

namespace rip {

// An output that would replace one of the run's inputs or data files.
class OutputOverInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refuses, before anything is ripped, a --sheet or --level output that is one
// of the run's input files, tiles.bin or mosaro.bin: the same file by device
// and inode, through any links. Throws OutputOverInput, naming both.
void RefuseOutputsOverInputs(const RipOptions& options);

// The region pictures of --level OUT that are there now: OUT-2.png, OUT-3.png, ...
std::vector<std::filesystem::path> RegionPicturesOf(const std::filesystem::path& base);

}  // namespace rip
