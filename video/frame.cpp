/*
 * Gives a decoded frame's pixels as brightness or as pixel words, and writes times as text.
 * Frame::Grey() hands out the frame's first plane with a table that maps a stored byte to a level
 * from 0 to 255; Picture() builds greys through that plane when there is one, and otherwise has
 * swscale convert the colours. The two tables are worked out at compile time and shared by the
 * frames.
 */
#include "video/frame.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "video/libav.h"

namespace video {
namespace {

using Levels = std::array<std::uint8_t, 256>;

constexpr Levels FullRange() {
    Levels levels{};
    for (int i = 0; i < 256; ++i)
        levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return levels;
}

// Video luma from 16 (black) to 235 (white), as most videos store it.
constexpr int kLimitedBlack = 16, kLimitedWhite = 235;
constexpr Levels LimitedRange() {
    Levels levels{};
    for (int i = 0; i < 256; ++i) {
        // Doubling both sides and adding 219 rounds to the nearest level: 125 gives (109 * 510 +
        // 219) / 438 = 127, where the exact value is 126.9. Stored values below 16 or above 235
        // are clamped to 0 and 255.
        const int level = ((i - kLimitedBlack) * 255 * 2 + (kLimitedWhite - kLimitedBlack)) /
                          (2 * (kLimitedWhite - kLimitedBlack));
        levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(level < 0     ? 0
                                                                        : level > 255 ? 255
                                                                                      : level);
    }
    return levels;
}

constexpr Levels kFullRange = FullRange(), kLimitedRange = LimitedRange();

// Formats whose first plane is 8-bit brightness, with colour, if any, apart.
bool StoresBrightness(const AVFrame& frame) {
    const AVPixFmtDescriptor* format =
        Av().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    if (format == nullptr) return false;
    // In these the first plane holds colours, palette indices, packed bits or a handle to
    // hardware, not plain brightness.
    if (format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                         AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BAYER))
        return false;
    const AVComponentDescriptor& luma = format->comp[0];
    // One whole byte a pixel: NV12 passes, while packed YUYV, with luma in every second byte, has
    // a step of 2 and does not.
    return luma.plane == 0 && luma.depth == 8 && luma.step == 1 && luma.shift == 0 &&
           (format->nb_components <= 2 || format->flags & AV_PIX_FMT_FLAG_PLANAR);
}

bool FullRangeOf(const AVFrame& frame) {
    if (frame.color_range == AVCOL_RANGE_JPEG) return true;
    if (frame.color_range == AVCOL_RANGE_MPEG) return false;
    // Unsaid: the old "J" formats and grey are full range, video is not.
    const AVPixFmtDescriptor* format =
        Av().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    // Grey() asks only after StoresBrightness() found this format's descriptor, so it is not null.
    const std::string name = format->name;
    return name.starts_with("yuvj") || format->nb_components <= 2;
}

capture::Picture GreyPicture(const capture::GreyPlane& plane) {
    capture::Picture picture(plane.width, plane.height);
    for (int y = 0; y < plane.height; ++y) {
        const auto from = plane.Row(y);
        const auto to = picture.ScanLine(y);
        // The same level goes into red, green and blue: 0x80 becomes 0x808080.
        for (std::size_t x = 0; x < from.size(); ++x)
            to[x] = capture::PixelWord{plane.Level(from[x])} * 0x010101;
    }
    return picture;
}

// Any other format: converted to pixel words (blue, green, red, zero).
capture::Picture ColourPicture(const AVFrame& frame) {
    capture::Picture picture(frame.width, frame.height);
    SwsContext* scale = Av().sws_getContext(
        frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
        frame.height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
    if (scale == nullptr)
        throw VideoError(std::string("frames of the format ") +
                         Av().av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format)) +
                         " cannot be converted");
    // swscale writes straight into the picture, so its rows must follow each other without a gap,
    // four bytes a pixel.
    std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(picture.ScanLine(0).data()), nullptr,
                               nullptr, nullptr};
    const int strides[4] = {frame.width * 4, 0, 0, 0};
    Av().sws_scale(scale, frame.data, frame.linesize, 0, frame.height, planes, strides);
    Av().sws_freeContext(scale);
    // BGR0's fourth byte is left as it comes: a frame with alpha (a GIF's,
    // an animated WebP's) keeps its opacity there.
    for (int y = 0; y < picture.Height(); ++y)
        for (capture::PixelWord& pixel : picture.ScanLine(y)) pixel &= 0x00FFFFFF;
    return picture;
}

}  // namespace

Frame::Frame(std::shared_ptr<const AVFrame> frame, std::int64_t number, double seconds)
    : frame_(std::move(frame)), number_(number), seconds_(seconds) {}

int Frame::Width() const {
    return frame_->width;
}

int Frame::Height() const {
    return frame_->height;
}

std::optional<capture::GreyPlane> Frame::Grey() const {
    if (!StoresBrightness(*frame_)) return std::nullopt;
    return capture::GreyPlane{frame_->data[0], frame_->linesize[0], frame_->width, frame_->height,
                              FullRangeOf(*frame_) ? &kFullRange : &kLimitedRange};
}

capture::Picture Frame::Picture() const {
    if (const auto grey = Grey()) return GreyPicture(*grey);
    return ColourPicture(*frame_);
}

std::string TimeOf(double seconds) {
    // Rounded to whole milliseconds before it is split, so that a carry reaches every field:
    // 59.9996 gives 60000 and so 00:01:00.000. A negative time is written as zero.
    const auto millis = static_cast<long long>(std::llround(std::max(seconds, 0.0) * 1000));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", millis / 3600000,
                  millis / 60000 % 60, millis / 1000 % 60, millis % 1000);
    return text;
}

}  // namespace video
