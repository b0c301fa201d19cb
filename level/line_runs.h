#pragma once

// One line against a run of lines one after another, as a pair's costs take
// it: the same line of the later frame against each line of the earlier
// frame it may have come from.

#include <cstddef>

#include "level/line_counts.h"

namespace level {

// `first` holds line a against the first of `count` lines b, each `stride`
// words after the one before; out[i] is CountLine of a against the i-th.
struct LineRun {
    LineWords first;
    std::size_t stride = 0;
    int count = 0;
};

// Four words at a time where the processor can, else as CountLine.
void CountRun(const LineRun& run, LineCounts* out);
// The definition: CountLine of each line in turn.
void CountRunPlain(const LineRun& run, LineCounts* out);
// Whether CountRun takes four words at a time on this processor.
bool CountRunIsWide();

}  // namespace level
