#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "video/damaged_stretches.h"
#include "video/frame.h"
#include "video/matroska_checks.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace video {

// A piece of a video: a frame, or a stretch that could not be
// decoded (from `seconds`, and why).
struct Piece {
    std::shared_ptr<const Frame> frame;
    std::string damage;
    double seconds = 0;
};

// Frames of a video file of any container and codec that the system's
// libraries read, decoded in order on every core. Which files are videos is
// told by their content, not their names.
class VideoFile {
public:
    // Throws VideoError when the file holds no video stream that can be decoded.
    explicit VideoFile(const std::filesystem::path& path);

    // Goes to the last key frame at or before `seconds`; frames before it
    // still come, and are the caller's to pass over.
    void Seek(double seconds);
    // The next frame or damaged stretch; none at the end.
    std::optional<Piece> Next();

    double Duration() const;   // 0 when the container does not say
    double FrameRate() const;  // frames a second, 0 when unknown

private:
    // Decodes what the decoder holds or the next packet; false when the file
    // has no more to give.
    bool Step();
    void Damaged(double seconds, std::string reason);
    void ReadPacket();
    double SecondsOf(std::int64_t timestamp) const;

    struct FormatClose {
        void operator()(AVFormatContext* format) const;
    };
    struct CodecFree {
        void operator()(AVCodecContext* codec) const;
    };
    struct PacketFree {
        void operator()(AVPacket* packet) const;
    };
    std::unique_ptr<AVFormatContext, FormatClose> format_;
    std::unique_ptr<AVCodecContext, CodecFree> codec_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    int stream_ = -1;
    bool draining_ = false, ended_ = false;
    DamagedStretches damaged_;
    MatroskaChecks checks_;
    std::optional<std::size_t> damagedCluster_;  // the last told
    std::int64_t count_ = 0;                     // frames given so far
    double seconds_ = 0;                         // where decoding is
    double shownUntil_ = 0;                      // when the frames decoded so far stop being shown
    std::optional<Piece> held_, damage_;
};

// Whether a file is left to the picture reader rather than read as a video:
// a file that starts as a PNG picture does, or is too short to be either,
// and anything but a regular file (a pipe, a device), which the picture
// reader refuses safely.
bool LeftToPictureReader(const std::filesystem::path& path);

}  // namespace video
