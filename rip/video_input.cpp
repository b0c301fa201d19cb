#include "rip/video_input.h"

#include <utility>

#include "rip/decoded.h"

namespace rip {
namespace {

// The video opened, and gone to --from when given.
std::unique_ptr<video::VideoFile> Opened(const std::filesystem::path& path,
                                         const RipOptions& options) {
    auto file = std::make_unique<video::VideoFile>(path);
    if (!options.from) return file;
    const double rate = file->FrameRate();
    if (!options.from->frame) file->Seek(options.from->seconds);
    // By number, from the time it has at the video's own rate.
    else if (rate > 0)
        file->Seek(static_cast<double>(*options.from->frame) / rate);
    return file;
}

// Frames decoded ahead of the run: a few, to keep the decoder busy while
// the run reads and merges.
constexpr std::size_t kFramesAhead = 4;

}  // namespace

std::string FrameName(const std::string& video, double seconds) {
    return video + "@" + video::TimeOf(seconds);
}

VideoInput::VideoInput(const std::filesystem::path& path, std::string name,
                       const RipOptions& options)
    : frames_(Opened(path, options), kFramesAhead),
      name_(std::move(name)),
      options_(options),
      taken_(options) {}

void VideoInput::Learn(Input& input) {
    try {
        input.display =
            Guarded([&] { return reading::CutOutDisplay(input.frame->Picture(), options_); });
    } catch (const reading::BadScreenshot& error) {
        input.damage = error.what();
        return;
    }
    place_ = reading::PlaceToKeep(*input.display, input.frame->Width(), input.frame->Height());
}

void VideoInput::MarkStill(Input& input) {
    // A session registers every frame, still or not.
    if (options_.alignFound || !input.place) return;
    const std::optional<capture::GreyPlane> plane = input.frame->Grey();
    if (!plane) return;
    const reading::Placement& at = input.place->placement;
    const int left = static_cast<int>(at.left), top = static_cast<int>(at.top);
    const auto width = static_cast<std::size_t>(at.width);
    const int bottom = top + static_cast<int>(at.height);
    const std::size_t size = width * static_cast<std::size_t>(bottom - top);
    bool same = still_.size() == size;
    still_.resize(size);
    auto kept = still_.begin();
    for (int y = top; y < bottom; ++y, kept += static_cast<std::ptrdiff_t>(width)) {
        const auto row = plane->Row(y).subspan(static_cast<std::size_t>(left), width);
        if (same && std::equal(row.begin(), row.end(), kept)) continue;
        same = false;
        std::copy(row.begin(), row.end(), kept);
    }
    if (!same) {
        stillOrder_ = input.order;
        return;
    }
    // The display's pixels as they were in the frame before, byte for byte:
    // it is a repeat, told before any cell is read.
    input.repeat = true;
    input.repeatOf = stillOrder_;
    input.frame.reset();
    input.place.reset();
}

std::optional<Input> VideoInput::Next(std::size_t order) {
    while (!taken_.Ended()) {
        std::optional<video::Piece> piece = frames_.Next();
        if (!piece) break;
        if (!piece->frame && (options_.from && piece->seconds < options_.from->seconds)) continue;
        Input input;
        input.order = order;
        input.name = FrameName(name_, piece->seconds);
        input.videoLength = frames_.Duration();
        input.videoAt = piece->seconds;
        if (!piece->frame) {
            ++given_;
            still_.clear();
            input.damage = "a damaged stretch of the video: " + piece->damage;
            return input;
        }
        if (!taken_.Taken(piece->frame->Number(), piece->frame->Seconds())) continue;
        ++given_;
        input.frame = std::move(piece->frame);
        input.videoFrame = true;
        // Frames of another size (streams joined end to end) show the display
        // elsewhere: it is found again.
        if (place_ && (input.frame->Width() != place_->pictureWidth ||
                       input.frame->Height() != place_->pictureHeight))
            place_.reset();
        // Frames in colour are read whole, each on its own thread.
        if (place_)
            input.place = place_;
        else if (input.frame->Grey())
            Learn(input);
        MarkStill(input);
        return input;
    }
    if (given_ == 0) {
        // A video that shows nothing is no more ripped than a broken picture.
        ++given_;
        Input input;
        input.order = order;
        input.name = name_;
        input.damage = options_.from || options_.to
                           ? "no frame of the video lies between --from and --to"
                           : "a video with no frame in it";
        return input;
    }
    return std::nullopt;
}

}  // namespace rip
