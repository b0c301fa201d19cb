#pragma once

#include <optional>
#include <span>

#include "capture/picture.h"
#include "reading/alignment.h"

namespace reading {

// The run's looks at its pictures' block grids (--align auto): what the tile
// set knows, where the last grid was, and which look the run is at.
class GridLooks {
public:
    enum class Look {
        First,  // in the run's order: a picture nothing decides may wait
        Last,   // at the end, for those that waited: known blocks at every likely start
        Done,   // after the last look: ripped where the run's grid was, without looking
    };

    // `known`: whether the tile set holds a block; `first`: where the grid is
    // taken to be before anything decides.
    explicit GridLooks(KnownBlock known = NothingKnown(), Alignment first = {})
        : known_(known ? std::move(known) : NothingKnown()), last_(first) {}

    // The tile set's blocks as it stood before the run.
    void LearnStored(std::span<const std::byte> blocks) { knownTiles_.Add(blocks); }
    // The blocks of a capture merged: what later looks go by; after the last, nothing.
    void Learn(std::span<const std::byte> capture) {
        if (look_ != Look::Done) knownTiles_.Add(capture);
    }

    // The grid of a display by this look, from its tiles (worked out from the
    // picture when there are none); when nothing decides, where the run's
    // grid last was, as undecided.
    Alignment Find(const capture::Picture& display, std::optional<PictureTiles>& tiles);

    void NextLook() { look_ = look_ == Look::First ? Look::Last : Look::Done; }
    // The tile set as the looks know it now, for threads to read while the
    // run adds to it; none once the looks are done.
    std::optional<KnownTiles> KnownNow() const;

private:
    static KnownBlock NothingKnown() {
        return [](std::span<const std::byte, capture::kBlockBytes>) { return false; };
    }
    KnownBlock known_;
    KnownTiles knownTiles_;
    Alignment last_;
    Look look_ = Look::First;
};

}  // namespace reading
