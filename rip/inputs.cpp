/*
 * Turns a run's list of files, its standard input and its watched folder into one numbered
 * sequence of pictures, handed out one per call. Next first drains a video or animation that is
 * open, then goes on through the list, and turns to the watched folder only when the list is used
 * up. FileInput either gives an input at once or opens a source for Next to draw from. They share
 * order_, so the numbers run on from one source to the next.
 */
#include "rip/inputs.h"

#include <algorithm>

#include "io/message.h"
#include "rip/animation_input.h"
#include "rip/video_input.h"
#include "video/animated_webp.h"
#include "video/video_file.h"

namespace rip {

Inputs::Inputs(const RipOptions& options) : options_(options), files_(options.files) {
    streams_ = std::find(files_.begin(), files_.end(), kStandardInput) != files_.end();
    if (streams_) stream_.emplace(options.standardInput, "standard input");
    // Watched from the start: what arrives while the named files are ripped
    // comes after them.
    if (options.watch) watch_.emplace(*options.watch, true);
}

// Defined here, where VideoInput and AnimationInput are complete types: the header only declares
// them, and unique_ptr needs the whole type to delete one.
Inputs::~Inputs() = default;

std::optional<Input> Inputs::FileInput(const std::filesystem::path& path) {
    Input input;
    input.order = order_;
    input.name = path.string();
    if (video::LeftToPictureReader(path)) {
        input.path = path;
        ++order_;
        return input;
    }
    try {
        if (video::IsAnimatedWebp(path))
            animation_ = std::make_unique<AnimationInput>(path, input.name, options_);
        else
            video_ = std::make_unique<VideoInput>(path, input.name, options_);
    } catch (const video::VideoError& error) {
        input.damage = error.what();
        ++order_;
        return input;
    }
    // No input yet is no failure: the caller finds video_ or animation_ set and draws the first
    // frame from it.
    return std::nullopt;
}

std::optional<Input> Inputs::WatchedInput(bool wait) {
    while (std::optional<std::filesystem::path> arrived = watch_->Next(wait))
        if (std::optional<Input> input = FileInput(*arrived))
            return input;
        else if (video_ || animation_)
            return Next(wait);
    if (watch_->Interrupted()) ended_ = true;
    return std::nullopt;
}

std::optional<Input> Inputs::Next(bool wait) {
    if (ended_) return std::nullopt;
    // A video's or an animation's next frame; the source goes at its end.
    const auto frameOf = [this](auto& source) {
        std::optional<Input> frame = source->Next(order_);
        if (frame)
            ++order_;
        else
            source.reset();
        return frame;
    };
    while (video_ || animation_ || file_ < files_.size()) {
        if (animation_ || video_) {
            if (std::optional<Input> frame = animation_ ? frameOf(animation_) : frameOf(video_))
                return frame;
            continue;
        }
        if (files_[file_] != kStandardInput) {
            if (std::optional<Input> input = FileInput(files_[file_++])) return input;
            continue;
        }
        // A second "-" finds the stream at its end.
        std::optional<StreamPicture> picture = stream_->Next();
        if (!picture) {
            ++file_;
            continue;
        }
        Input input;
        input.order = order_++;
        input.name = io::Message("-:%zu", ++streamCount_);
        input.damage = std::move(picture->damage);
        // Recordings repeat frames often: a repeat is not decoded again.
        if (input.damage.empty()) {
            input.repeat = picture->bytes == previous_;
            // repeatOf stays on the first of a row of equal pictures: with orders 5, 6 and 7
            // alike, both 6 and 7 name 5, as previousOrder_ moves only for new bytes.
            input.repeatOf = previousOrder_;
            if (!input.repeat) {
                previous_ = picture->bytes;
                previousOrder_ = input.order;
                input.bytes = std::move(picture->bytes);
            }
        }
        return input;
    }
    if (watch_) return WatchedInput(wait);
    ended_ = true;
    return std::nullopt;
}

}  // namespace rip
