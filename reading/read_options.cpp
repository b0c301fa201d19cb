/*
 * Picks the capture mode for a rip: an explicit `align` start overrides `halfAligned`.
 */
#include "reading/read_options.h"

namespace reading {

capture::CaptureMode ModeOf(const ReadOptions& options) {
    if (options.align) return capture::AlignedAt(options.align->first, options.align->second);
    return capture::ModeFor(options.halfAligned);
}

}  // namespace reading
