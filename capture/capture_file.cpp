/*
 * Stores an encoded capture under the fixed capture file name in a directory.
 */
#include "capture/capture_file.h"

#include "io/posix_file.h"

namespace capture {

void WriteCaptureFile(std::span<const std::byte> capture, const std::filesystem::path& directory) {
    io::ReplaceFile(directory / kCaptureFileName, capture);
}

}  // namespace capture
