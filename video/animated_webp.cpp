/*
 * Tells an animated WebP by its first 21 bytes and decodes it, canvas by canvas, into pixel words.
 * The constructor loads the file whole, opens libwebp's decoder on that memory and checks the
 * canvas size; Next() then copies out one canvas a call until none is left. libwebp gives the time
 * a frame ends, so each call leaves that time in previousEnd_ as the start of the next.
 */
#include "video/animated_webp.h"

#include <webp/demux.h>

#include <array>
#include <cstring>
#include <fstream>

#include "capture/picture_size.h"
#include "io/message.h"
#include "io/posix_file.h"
#include "video/frame.h"

namespace video {
namespace {

// RIFF, its size, WEBP, then the extended header VP8X whose flags say
// whether it is animated.
constexpr std::size_t kHeader = 21;
constexpr std::uint8_t kAnimationFlag = 0x02;

}  // namespace

bool IsAnimatedWebp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, kHeader> head{};
    // A file that cannot be opened, or is shorter than 21 bytes, is no animation.
    if (!file.read(head.data(), head.size())) return false;
    return std::memcmp(head.data(), "RIFF", 4) == 0 &&
           std::memcmp(head.data() + 8, "WEBP", 4) == 0 &&
           std::memcmp(head.data() + 12, "VP8X", 4) == 0 &&
           (static_cast<std::uint8_t>(head[20]) & kAnimationFlag) != 0;
}

AnimatedWebp::AnimatedWebp(const std::filesystem::path& path) {
    try {
        file_ = io::ReadWholeFile(path).value_or(std::vector<std::byte>{});
    } catch (const io::FileError& error) {
        throw VideoError(error.Reason());
    }
    const WebPData data{reinterpret_cast<const std::uint8_t*>(file_.data()), file_.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) throw VideoError("the WebP library is too old");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    decoder_ = WebPAnimDecoderNew(&data, &options);
    if (decoder_ == nullptr) throw VideoError("a damaged WebP animation");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder_, &info)) {
        // The destructor does not run for a constructor that throws, so the decoder is freed here.
        WebPAnimDecoderDelete(decoder_);
        throw VideoError("a damaged WebP animation");
    }
    width_ = static_cast<int>(info.canvas_width), height_ = static_cast<int>(info.canvas_height);
    if (!capture::WithinPixelLimit(width_, height_)) {
        WebPAnimDecoderDelete(decoder_);
        throw VideoError(
            io::Message("its frames are %d x %d pixels; Mosaro takes at most %lld pixels", width_,
                        height_, capture::kMostPixels));
    }
}

AnimatedWebp::~AnimatedWebp() {
    WebPAnimDecoderDelete(decoder_);
}

std::optional<AnimationFrame> AnimatedWebp::Next() {
    if (!WebPAnimDecoderHasMoreFrames(decoder_)) return std::nullopt;
    std::uint8_t* rgba = nullptr;
    int timestamp = 0;  // when the frame ends, in milliseconds
    if (!WebPAnimDecoderGetNext(decoder_, &rgba, &timestamp))
        throw VideoError("a damaged frame of the WebP animation");
    // rgba is the decoder's own buffer, overwritten by the next call, so its pixels are copied.
    AnimationFrame frame{capture::Picture(width_, height_), 0};
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * width_ * 4;
        for (capture::PixelWord& pixel : frame.picture.ScanLine(y)) {
            // Bytes 11 22 33 FF (hex) become 0x112233; the alpha is dropped.
            pixel = capture::PixelWord{row[0]} << 16 | capture::PixelWord{row[1]} << 8 | row[2];
            row += 4;
        }
    }
    // Frames that end at 100 and 250 ms start at 0 and 0.1 seconds.
    frame.seconds = previousEnd_ / 1000.0;
    previousEnd_ = timestamp;
    return frame;
}

}  // namespace video
