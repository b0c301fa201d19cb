#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "rip/inputs.h"
#include "rip/taken_frames.h"
#include "video/animated_webp.h"

namespace rip {

// The frames of an animated WebP as a run's inputs, each named by its time
// as a video's frames are. --from, --to and --every are a video's.
class AnimationInput {
public:
    // Throws video::VideoError.
    AnimationInput(const std::filesystem::path& path, std::string name, const RipOptions& options);
    std::optional<Input> Next(std::size_t order);

private:
    video::AnimatedWebp animation_;
    std::string name_;
    TakenFrames taken_;
    std::int64_t number_ = 0;  // frames so far
    bool ended_ = false, failed_ = false;
};

}  // namespace rip
