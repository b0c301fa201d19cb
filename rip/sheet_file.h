#pragma once

#include "rip/console.h"
#include "rip/options.h"

namespace rip {

// Draws the directory's tiles.bin into options.sheet as a PNG in the four
// greys; returns the exit status.
int WriteSheet(const RipOptions& options, Console& console);

}  // namespace rip
