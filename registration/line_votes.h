#pragma once

// One line of a frame's votes on a map: each pixel adds one to the count of
// the shade it shows at its place, and lowers the first frame seen there.

#include <array>
#include <cstdint>

#include "registration/plane_frame.h"

namespace registration {

// Where the first pixel voted stands on the map: one count a shade, and the
// first frame seen. Pixel x + i's are at counts[shade][i] and seen[i].
struct LineVotes {
    std::array<std::uint16_t*, 4> counts;
    std::uint32_t* seen;
};

// Pixels x to end - 1 of line y of `frame`, as frame t's votes; a count
// stays at its most. Sixteen pixels at a time where the processor can.
void VoteLine(const PlaneFrame& frame, int y, int x, int end, const LineVotes& at, std::uint32_t t);
// The same, a pixel at a time.
void VoteLinePlain(const PlaneFrame& frame, int y, int x, int end, const LineVotes& at,
                   std::uint32_t t);

}  // namespace registration
