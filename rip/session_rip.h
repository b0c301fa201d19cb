#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "registration/session.h"
#include "rip/decoded.h"
#include "rip/kept_pictures.h"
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
    SessionRip(const RipOptions& options, RunMerge& merge);

    // A picture whose palette is chosen, in the run's order.
    void Add(Decoded decoded);
    std::size_t Size() const { return pictures_.size(); }

    // The pictures given back, for a run that has too few for a session.
    std::vector<Decoded> Take();
    // Registers the pictures, merges the map's blocks and says where each
    // picture stands; returns false, having done nothing, when the pictures
    // are no recording of play (most do not follow the one before), which
    // are then ripped picture by picture. Throws io::FileError from the merge.
    bool Finish();

private:
    // Picture t's rip on the map's grid; its capture only `withCapture`.
    reading::Ripped RipAt(std::size_t t, const reading::Alignment& grid, bool withCapture);
    // Picture t as it was given, its pixels back.
    Decoded Back(std::size_t t);

    const RipOptions& options_;
    RunMerge& merge_;
    registration::PlaySession session_;  // the pictures' shades, as they come
    KeptPictures pictures_;
    std::vector<std::uint8_t> shades_, before_;  // the last picture's and the one's before
    // Pictures the same as the one before: a slideshow's frames follow each
    // other standing still, and tell nothing of a recording of play.
    std::size_t repeats_ = 0;
};

}  // namespace rip
