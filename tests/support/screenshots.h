#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/mode.h"
#include "capture/picture.h"

namespace testing_support {

// The picture rolled right by dx and down by dy; what leaves one side comes
// back at the other, as when a game scrolls its background.
capture::Picture Shifted(const capture::Picture& picture, int dx, int dy);

// Every pixel as a scale x scale cell, as emulators save enlarged screenshots.
capture::Picture Enlarged(const capture::Picture& picture, int scale);

// The picture inside a frame of `colour`.
capture::Picture Framed(const capture::Picture& picture, capture::Frame frame,
                        capture::PixelWord colour = 0x00204090);

// `count` bare screenshots as PNG files made from the real ones, each shifted
// and with a few pixels repainted, as a session of play gives them. Returns
// their paths in order. The same seed gives the same files.
std::vector<std::string> WriteEditedScreenshots(const std::filesystem::path& directory,
                                                std::size_t count, std::uint32_t seed = 1);

}  // namespace testing_support
