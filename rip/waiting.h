#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "capture/packed_greys.h"
#include "rip/decoded.h"

namespace rip {

// A picture whose grid nothing decided, waiting for the end of the run, when
// the tile set knows more. Its display is kept (packed, when in the greys), or
// let go when the picture can be read again from its file.
class Waiting {
public:
    Waiting(Input input, reading::Display display, std::optional<reading::PictureTiles> tiles);
    std::size_t Bytes() const;
    // Lets the display go when the picture can be read again.
    bool Forget();
    // The picture as it came, display and all, for a rip at once.
    Decoded Back() &&;
    // The picture made ready again, as a worker makes it: the display kept,
    // with its tiles and what the last look will likely need of them given
    // `known` (the tile set so far), or the file cut out anew, its palette
    // still to be chosen.
    Decoded Prepare(const RipOptions& options, const reading::KnownTiles* known) &&;

private:
    Input input_;
    std::optional<reading::Display> display_;
    std::optional<capture::PackedGreys> packed_;  // the display's pixels, when in the greys
};

// The pictures that wait, within a memory budget: about 6 KB a display in the
// greys, 90 KB one in other colours (--exact). Those beyond are read again
// from their files.
class WaitingPictures {
public:
    // Keeps a picture; gives it back when there is no room and it cannot be
    // read again.
    std::optional<Waiting> Add(Waiting waiting);
    // The pictures in the order they came, leaving none.
    std::vector<Waiting> Take();

private:
    static constexpr std::size_t kMostBytes = 32 << 20;
    std::vector<Waiting> pictures_;
    std::size_t bytes_ = 0;
};

}  // namespace rip
