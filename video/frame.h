#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "capture/grey_plane.h"
#include "capture/picture.h"

struct AVFrame;

namespace video {

// A file that cannot be read as a video, or a frame that cannot be
// converted; the message says why.
class VideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One decoded frame of a video, its pixels shared with the decoder's pool
// until the last copy of it goes.
class Frame {
public:
    Frame(std::shared_ptr<const AVFrame> frame, std::int64_t number, double seconds);

    std::int64_t Number() const { return number_; }  // from 0, in the order shown
    int Width() const;
    int Height() const;
    double Seconds() const { return seconds_; }  // from the video's start

    // The frame's brightness as stored, when it is stored as brightness and
    // colour apart (the luma plane of YUV, or grey): then nothing else is read.
    std::optional<capture::GreyPlane> Grey() const;
    // The whole frame as pixel words: its brightness as greys when Grey()
    // has it, else its colours.
    capture::Picture Picture() const;

private:
    std::shared_ptr<const AVFrame> frame_;
    std::int64_t number_;
    double seconds_;
};

// "00:01:02.345"
std::string TimeOf(double seconds);

}  // namespace video
