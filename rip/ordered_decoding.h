#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "rip/decoded.h"
#include "rip/inputs.h"
#include "rip/options.h"
#include "rip/ordered_work.h"

namespace rip {

// The run's inputs decoded on every thread, handed back in their order.
class OrderedDecoding {
public:
    OrderedDecoding(const RipOptions& options, unsigned threads);
    // The next picture in order, once decoding is under way ahead of it; none
    // after the last.
    std::optional<Decoded> Next();
    // Whether the run reads a stream, and so does not know how many pictures it has.
    bool Streams() const { return inputs_.Streams(); }

private:
    const RipOptions& options_;
    Inputs inputs_;
    // Pictures decoded ahead (PicturesAhead), and a stream's bytes of them.
    std::size_t ahead_;
    static constexpr std::size_t kMostBytesAhead = std::size_t{64} << 20;
    std::deque<std::size_t> bytesAhead_;  // each submitted picture's, in order
    std::size_t bytesAheadInAll_ = 0;
    OrderedWork<Decoded> work_;  // last: its threads go first
};

// How many threads a run decodes on: --jobs, or every core.
unsigned Threads(const RipOptions& options);

// Pictures made ready ahead of the merge: enough to keep every thread busy,
// few enough to keep memory small.
inline std::size_t PicturesAhead(unsigned threads) {
    return 4 * static_cast<std::size_t>(threads);
}

}  // namespace rip
