#pragma once

// One line against a run of lines one after another, as a pair's costs take
// it: the same line of the later frame against each line of the earlier
// frame it may have come from.

#include <cstddef>
#include <span>

#include "registration/line_counts.h"

namespace registration {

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
// The robust count of line a against line b moved by dx (pixel x against
// b's pixel x + dx, |dx| < 64): what a's pieces weigh where the bits within
// `overlap` differ, each piece counting at most lanes::kPieceCap. b is read
// a word before its start and up to four words past its end, as a
// PlaneFrame's guard words allow; `overlap` masks off what lies there.
int RobustMoved(const LineWords& line, int dx);
// The same, a word at a time.
int RobustMovedPlain(const LineWords& line, int dx);

// Lines of frame a against the lines dy below them of frame b moved by dx
// (|dx| < 64), as RobustMoved takes them: the planes of each frame's line 0,
// `words` apart (b read past its lines as RobustMoved reads it), the
// overlap of the dx, and each line's weights, `words` a line from line 0's.
struct MovedLines {
    const std::uint64_t *aLow, *aHigh, *bLow, *bHigh, *overlap, *weights;
    int words, dx, dy;
};
// The sum of RobustMoved over lines ys of a.
int RobustMovedSum(const MovedLines& lines, std::span<const int> ys);
// The same, a line at a time.
int RobustMovedSumPlain(const MovedLines& lines, std::span<const int> ys);

}  // namespace registration
