#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "io/formats.h"

namespace capture {

using io::kCaptureFileName;

// Replaces the capture file in `directory` (relative paths resolve against the
// working directory) with the encoded capture; throws FileError on any failure.
void WriteCaptureFile(std::span<const std::byte> capture,
                      const std::filesystem::path& directory = {});

}  // namespace capture
