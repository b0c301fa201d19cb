#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "capture/picture.h"

namespace testing_support {

// Loads a binary greyscale PGM as grey pixel words (0x00GGGGGG).
capture::Picture LoadPgm(const std::filesystem::path& file);

// The real display screenshots kept under tests/data/screens.
std::vector<std::string> ScreenNames();
capture::Picture LoadScreen(const std::string& name);

}  // namespace testing_support
