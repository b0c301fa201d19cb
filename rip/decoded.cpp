#include "rip/decoded.h"

#include <cctype>
#include <utility>

namespace rip {

std::string Lowered(std::string reason) {
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
    return reason;
}

namespace {

// A video frame's display: read already where its place was learned, read
// at the place learned before, or, when it does not lie there, looked for.
reading::Display FrameDisplay(Input& input, const RipOptions& options) {
    if (input.display) return *std::exchange(input.display, std::nullopt);
    if (input.place)
        if (const auto grey = input.frame->Grey())
            if (auto display = reading::ReadAtPlace(*grey, *input.place))
                return std::move(*display);
    return reading::CutOutDisplay(input.frame->Picture(), options);
}

}  // namespace

Decoded DecodeInput(Input input, const RipOptions& options) {
    Decoded decoded;
    try {
        if (input.damage.empty() && !input.repeat) {
            decoded.display = Guarded([&] {
                if (input.frame) return FrameDisplay(input, options);
                if (input.picture) return reading::CutOutDisplay(*input.picture, options);
                return reading::CutOutDisplay(
                    input.path ? ReadPngFile(*input.path) : DecodePng(input.bytes), options);
            });
        }
    } catch (const reading::BadScreenshot& error) {
        decoded.display.reset();
        decoded.problem = error.what();
    } catch (const std::bad_alloc&) {
        decoded.display.reset(), decoded.tiles.reset();
        decoded.problem = "out of memory";
    }
    input.bytes = {};     // read; a picture that waits is kept or read again from its file
    input.frame.reset();  // its pixels go back to the decoder
    input.picture.reset();
    decoded.input = std::move(input);
    return decoded;
}

}  // namespace rip
