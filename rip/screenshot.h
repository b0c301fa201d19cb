#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/picture.h"
#include "rip/options.h"

namespace rip {

// A screenshot that cannot be ripped; the message says why.
class BadScreenshot : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Ripped {
    std::vector<std::byte> capture;  // what goes into mosaro.bin
    std::vector<std::string> warnings;
};

// Encodes one screenshot's picture as the window encodes the same picture from
// the clipboard, after undoing an exact enlargement and, with --nearest,
// mapping every pixel to its nearest grey.
Ripped RipScreenshot(const capture::Picture& picture, const RipOptions& options);

}  // namespace rip
