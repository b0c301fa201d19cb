#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reading/known_place.h"
#include "rip/inputs.h"
#include "rip/options.h"
#include "rip/taken_frames.h"
#include "video/read_ahead.h"
#include "video/video_file.h"

namespace rip {

// The frames of one video file as a run's inputs, within --from and --to
// and every --every'th, each named by its time. The display's place is
// learned here, in the run's order, from the first frame that shows it; the
// frames after are read there alone.
class VideoInput {
public:
    // Throws video::VideoError.
    VideoInput(const std::filesystem::path& path, std::string name, const RipOptions& options);
    // The next frame or damaged stretch as the run's input `order`; none at the end.
    std::optional<Input> Next(std::size_t order);

private:
    // Reads the frame whole while the place is not known, and learns it.
    void Learn(Input& input);
    // Marks a frame whose display's pixels in the plane are those of the
    // frame before as its repeat, so that it is not read at all (a still
    // stretch of a longplay).
    void MarkStill(Input& input);

    video::ReadAhead frames_;
    std::string name_;
    const RipOptions& options_;
    std::optional<reading::KnownPlace> place_;
    TakenFrames taken_;
    std::size_t given_ = 0;            // inputs made of the video
    std::vector<std::uint8_t> still_;  // the display's bytes in the last frame's plane
    std::size_t stillOrder_ = 0;       // the input they were read from first
};

// "play.mp4@00:01:02.345"
std::string FrameName(const std::string& video, double seconds);

}  // namespace rip
