#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/folder_watch.h"
#include "reading/known_place.h"
#include "reading/screenshot.h"
#include "rip/options.h"
#include "rip/png_stream.h"
#include "video/frame.h"

namespace rip {

// What a run's list of files names "standard input" by.
inline constexpr const char* kStandardInput = "-";

// One picture of a run: a file, or a picture of the stream on standard input.
struct Input {
    std::size_t order = 0;                      // its place in the run, from 0
    std::string name;                           // as the lines show it: the file, or "-:N" from 1
    std::optional<std::filesystem::path> path;  // a file, which can be read again
    std::vector<std::byte> bytes;               // a stream's picture
    std::string damage;                         // a stream's stretch that is no picture: why
    bool repeat = false;       // a stream's picture of the same bytes as the one before
    std::size_t repeatOf = 0;  // then that picture's order
    // A video's frame; where its display lies, as learned from a frame
    // before; or the display itself, read where it was learned.
    std::shared_ptr<const video::Frame> frame;
    std::optional<reading::KnownPlace> place;
    std::optional<reading::Display> display;
    // An animation's frame, whole (an animated WebP's, which libav cannot read).
    std::shared_ptr<const capture::Picture> picture;
    bool videoFrame = false;  // a video's frame, even once its pixels are let go
    double videoLength = 0;   // seconds, when the video says
    double videoAt = 0;       // the frame's time
};

class VideoInput;
class AnimationInput;

// The pictures of a run in order: each file named, and for "-" each picture
// of the stream of PNG files on standard input.
class Inputs {
public:
    explicit Inputs(const RipOptions& options);
    ~Inputs();
    // With `wait`, the next input, or none at the end; without, none also
    // when a watched folder has nothing new yet.
    std::optional<Input> Next(bool wait = true);
    // Whether no input is to come any more.
    bool Ended() const { return ended_; }
    // Whether the run reads a stream or watches a folder, and so does not
    // know how many pictures it has.
    bool Streams() const { return streams_ || watch_.has_value(); }

private:
    // A file's first input: itself, or a video's first frame.
    std::optional<Input> FileInput(const std::filesystem::path& path);
    // What the watched folder brings; ends the inputs once it is interrupted.
    std::optional<Input> WatchedInput(bool wait);

    const RipOptions& options_;
    const std::vector<std::string>& files_;
    std::unique_ptr<VideoInput> video_;  // the video being read
    std::unique_ptr<AnimationInput> animation_;
    std::size_t file_ = 0, order_ = 0, streamCount_ = 0;
    bool streams_ = false;
    std::optional<PngStream> stream_;
    std::optional<io::FolderWatch> watch_;
    bool ended_ = false;
    std::vector<std::byte> previous_;  // the stream's last picture
    std::size_t previousOrder_ = 0;
};

}  // namespace rip
