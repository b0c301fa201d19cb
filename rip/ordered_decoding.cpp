#include "rip/ordered_decoding.h"

#include <algorithm>

#include "io/cores.h"

namespace rip {

unsigned Threads(const RipOptions& options) {
    if (options.jobs != 0) return static_cast<unsigned>(options.jobs);
    return io::UsableCores();
}

OrderedDecoding::OrderedDecoding(const RipOptions& options, unsigned threads)
    : options_(options), inputs_(options), ahead_(PicturesAhead(threads)), work_(threads) {}

std::optional<Decoded> OrderedDecoding::Next() {
    while (work_.Pending() < ahead_ &&
           (bytesAheadInAll_ < kMostBytesAhead || work_.Pending() == 0)) {
        // A watched folder is waited on only when nothing is under way: the
        // pictures that came are ripped, and their lines shown, meanwhile.
        std::optional<Input> input = inputs_.Next(work_.Pending() == 0);
        if (!input) break;
        bytesAhead_.push_back(input->bytes.size());
        bytesAheadInAll_ += input->bytes.size();
        work_.Submit([&options = options_, input = std::move(*input)]() mutable {
            return DecodeInput(std::move(input), options);
        });
    }
    if (work_.Pending() == 0) return std::nullopt;
    bytesAheadInAll_ -= bytesAhead_.front();
    bytesAhead_.pop_front();
    return work_.Next();
}

}  // namespace rip
