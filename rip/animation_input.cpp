/*
 * Reads an animated WebP frame by frame until TakenFrames accepts one, and hands it on as an Input
 * named by its time. The animation's end, the end of the taken range or a damaged frame stops it
 * for good: later calls return nothing.
 */
#include "rip/animation_input.h"

#include <memory>

#include "rip/video_input.h"

namespace rip {

AnimationInput::AnimationInput(const std::filesystem::path& path, std::string name,
                               const RipOptions& options)
    : animation_(path), name_(std::move(name)), taken_(options) {}

std::optional<Input> AnimationInput::Next(std::size_t order) {
    while (!ended_ && !failed_) {
        Input input;
        input.order = order;
        input.videoFrame = true;
        std::optional<video::AnimationFrame> frame;
        try {
            frame = animation_.Next();
        } catch (const video::VideoError& error) {
            // What is damaged ends the animation: its frames are drawn one on another.
            failed_ = true;
            // No frame came out, so there is no time to name the input by.
            input.name = FrameName(name_, 0);
            input.damage = error.what();
            return input;
        }
        if (!frame) break;
        // number_ goes up for skipped frames too, so it counts every frame decoded.
        if (!taken_.Taken(number_++, frame->seconds)) {
            if (taken_.Ended()) break;
            continue;
        }
        input.name = FrameName(name_, frame->seconds);
        input.videoAt = frame->seconds;
        input.picture = std::make_shared<const capture::Picture>(std::move(frame->picture));
        return input;
    }
    ended_ = true;
    return std::nullopt;
}

}  // namespace rip
