#pragma once

#include <cstddef>
#include <vector>

#include "level/session.h"
#include "rip/decoded.h"
#include "rip/options.h"
#include "rip/run_merge.h"

namespace rip {

// A run's pictures as one session of play (--align auto over more than one
// picture): every frame registered on one map, band by band; tiles.bin gets
// the map's blocks, sprites voted out, in the order the map first showed
// them whole; each picture's capture is cut on the map's grid where the
// picture stands.
class SessionRip {
public:
    SessionRip(const RipOptions& options, RunMerge& merge) : options_(options), merge_(merge) {}

    // A picture whose palette is chosen, in the run's order.
    void Add(Decoded decoded);
    std::size_t Size() const { return pictures_.size(); }
    // The pictures given back, for a run that has too few for a session.
    std::vector<Decoded> Take() { return std::move(pictures_); }
    // Registers the pictures, merges the map's blocks and says where each
    // picture stands; returns false, having done nothing, when the pictures
    // are no recording of play (most do not follow the one before), which
    // are then ripped picture by picture. Throws io::FileError from the merge.
    bool Finish();

private:
    const RipOptions& options_;
    RunMerge& merge_;
    std::vector<Decoded> pictures_;
};

}  // namespace rip
