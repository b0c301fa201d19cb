#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/grey.h"
#include "capture/picture.h"
#include "support/level.h"
#include "support/pictures.h"

namespace testing_support {

// An 8-bit RGB PNG of the picture, written by libpng's own simple writer.
std::vector<std::byte> EncodePng(const capture::Picture& picture);

// `count` bare screenshots as PNG files made from the real ones, each shifted
// and with a few pixels repainted, as a session of play gives them, in the
// palette `colours`. Returns their paths in order. The same seed gives the
// same files.
std::vector<std::string> WriteEditedScreenshots(
    const std::filesystem::path& directory, std::size_t count, std::uint32_t seed = 1,
    const std::array<capture::PixelWord, 4>& colours = capture::kGreyOfIndex);

// The level's views as PNG files in `directory`, PREFIX-N.png for view N, in
// an order shuffled by `seed`; returns their paths in that order.
std::vector<std::string> WriteViews(const std::filesystem::path& directory, const Level& level,
                                    std::uint32_t seed, const std::string& prefix = "view");

}  // namespace testing_support
