/*
 * Keeps decoded pictures until the run comes back to them, within a limit of bytes. A Waiting
 * holds its pixels whole, packed as grey words, or not at all once Forget has dropped them; Back
 * and Prepare use it up.
 */
#include "rip/waiting.h"

#include <utility>

namespace rip {

Waiting::Waiting(Input input, reading::Display display, std::optional<reading::PictureTiles> tiles)
    : input_(std::move(input)) {
    // A display in the greys waits as the words its tiles were worked out
    // from, a sixteenth of its pixels; its tiles are worked out again if needed.
    if (tiles && tiles->Greys().AllGrey()) {
        packed_.emplace(std::move(*tiles).TakeGreys());
        display.picture = {};
    }
    display_ = std::move(display);
}

// Counts pixels alone, whole or packed; a forgotten picture counts 0.
std::size_t Waiting::Bytes() const {
    if (packed_) return packed_->Bytes();
    if (!display_) return 0;
    const capture::Picture& picture = display_->picture;
    return static_cast<std::size_t>(picture.Width()) * picture.Height() *
           sizeof(capture::PixelWord);
}

// Only an input with a path can be forgotten, because Prepare must decode it again; otherwise
// nothing changes.
bool Waiting::Forget() {
    if (!input_.path) return false;
    display_.reset(), packed_.reset();
    return true;
}

Decoded Waiting::Back() && {
    Decoded back;
    if (packed_) display_->picture = packed_->Unpack();
    back.input = std::move(input_);
    back.display = std::move(display_);
    back.paletteChosen = true;
    return back;
}

Decoded Waiting::Prepare(const RipOptions& options, const reading::KnownTiles* known) && {
    if (!display_) return DecodeInput(std::move(input_), options);
    Decoded ready;
    try {
        if (packed_) {
            // Unpacked before the words are moved into the tiles on the next line.
            display_->picture = packed_->Unpack();
            if (known) ready.tiles.emplace(std::move(*packed_));
        } else if (known) {
            ready.tiles.emplace(display_->picture);
        }
        if (known) reading::PrepareLastLook(*ready.tiles, *known);
        ready.display = std::move(display_);
    } catch (const std::bad_alloc&) {
        // Half-made results are dropped, but the input still goes along with the problem.
        ready.tiles.reset(), ready.display.reset();
        ready.problem = "out of memory";
    }
    ready.input = std::move(input_);
    ready.paletteChosen = true;
    return ready;
}

std::optional<Waiting> WaitingPictures::Add(Waiting waiting) {
    // Forget is tried only over the limit; where it fails, the picture goes back to the caller,
    // uncounted. Where it succeeds, the next line adds 0.
    if (bytes_ + waiting.Bytes() > kMostBytes && !waiting.Forget()) return waiting;
    bytes_ += waiting.Bytes();
    pictures_.push_back(std::move(waiting));
    return std::nullopt;
}

std::vector<Waiting> WaitingPictures::Take() {
    bytes_ = 0;
    return std::exchange(pictures_, {});
}

}  // namespace rip
