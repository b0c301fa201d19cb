#pragma once

#include "rip/console.h"
#include "rip/options.h"

namespace rip {

// Rips options.files in order into the directory's mosaro.bin and tiles.bin,
// skipping (and reporting) the files that cannot be ripped. Returns the exit
// status: 0 when every file was ripped, 1 otherwise.
int RipFiles(const RipOptions& options, Console& console);

}  // namespace rip
