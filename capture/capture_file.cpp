#include "capture/capture_file.h"

#include "capture/posix_file.h"

namespace capture {

void WriteCaptureFile(std::span<const std::byte> capture, const std::filesystem::path& directory) {
    ReplaceFile(directory / kCaptureFileName, capture);
}

}  // namespace capture
