#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "capture/picture.h"

struct WebPAnimDecoder;

namespace video {

// Whether a file is a WebP animation: libavcodec reads a WebP's single
// picture, not the frames of an animated one.
bool IsAnimatedWebp(const std::filesystem::path& path);

// One frame of an animation, whole (drawn over the frames before it), and
// when it is shown.
struct AnimationFrame {
    capture::Picture picture;
    double seconds = 0;
};

// The frames of an animated WebP, in order. Throws VideoError when the file
// cannot be read as one, or its canvas is larger than a picture may be.
class AnimatedWebp {
public:
    explicit AnimatedWebp(const std::filesystem::path& path);
    ~AnimatedWebp();
    AnimatedWebp(const AnimatedWebp&) = delete;
    AnimatedWebp& operator=(const AnimatedWebp&) = delete;
    std::optional<AnimationFrame> Next();

private:
    std::vector<std::byte> file_;  // the decoder reads from it to the end
    WebPAnimDecoder* decoder_ = nullptr;
    int width_ = 0, height_ = 0;
    int previousEnd_ = 0;  // milliseconds: when the frame before stopped being shown
};

}  // namespace video
