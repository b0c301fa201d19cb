#pragma once

#include <filesystem>

#include "capture/picture.h"

// A picture file that arrived in a watched folder, read as the clipboard's
// picture is: its size checked against the pixel limit before its pixels
// are decoded. Throws std::runtime_error naming the file and the reason.
capture::Picture LoadPictureFile(const std::filesystem::path& file);
