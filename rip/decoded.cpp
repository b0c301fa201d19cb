#include "rip/decoded.h"

#include <cctype>

namespace rip {

std::string Lowered(std::string reason) {
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
    return reason;
}

Decoded DecodeInput(Input input, const RipOptions& options, bool weigh) {
    Decoded decoded;
    try {
        if (input.damage.empty() && !input.repeat) {
            decoded.display = Guarded([&] {
                return reading::CutOutDisplay(
                    input.path ? ReadPngFile(*input.path) : DecodePng(input.bytes), options);
            });
            if (options.alignFound) {
                // What depends on the picture alone, here rather than in the run's order.
                decoded.tiles.emplace(decoded.display->picture);
                if (weigh) decoded.tiles->WeighRepetition();
            }
        }
    } catch (const reading::BadScreenshot& error) {
        decoded.display.reset();
        decoded.problem = error.what();
    } catch (const std::bad_alloc&) {
        decoded.display.reset(), decoded.tiles.reset();
        decoded.problem = "out of memory";
    }
    input.bytes = {};  // read; a picture that waits is kept or read again from its file
    decoded.input = std::move(input);
    return decoded;
}

}  // namespace rip
