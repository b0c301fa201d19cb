#include "video/video_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "capture/picture_size.h"
#include "io/formats.h"
#include "io/message.h"
#include "video/codec_log.h"
#include "video/libav.h"

namespace video {
namespace {

constexpr int kMostDecoderThreads = 8;

std::string ErrorText(int error) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    Av().av_strerror(error, text.data(), text.size());
    return text.data();
}

struct FrameFree {
    void operator()(AVFrame* frame) const { Av().av_frame_free(&frame); }
};

// The container, told by the file's first bytes alone, as much of them as
// it takes to be sure; none when they are of no container known.
const AVInputFormat* ContainerOf(const std::filesystem::path& path) {
    constexpr std::size_t kFirstLook = 2048, kMostLook = std::size_t{1} << 20;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    // Probing may read past buf_size, so the buffer ends in zeroed padding even when the file
    // fills all the rest.
    std::vector<unsigned char> start(kMostLook + AVPROBE_PADDING_SIZE);
    const std::size_t read = std::fread(start.data(), 1, kMostLook, file);
    std::fclose(file);
    const AVInputFormat* format = nullptr;
    // Doubles the look until the score is above the retry mark or the whole read has been seen.
    // With 5000 bytes read it probes 2048, 4096, then all 5000, and stops because 8192 >= 5000. An
    // empty file gets one probe of no bytes.
    for (std::size_t look = kFirstLook;; look *= 2) {
        AVProbeData probe{};
        probe.filename = "";  // never the name
        probe.buf = start.data();
        probe.buf_size = static_cast<int>(std::min(look, read));
        int score = 0;
        format = Av().av_probe_input_format3(&probe, 1, &score);
        if (score > AVPROBE_SCORE_RETRY || look >= read) return score > 0 ? format : nullptr;
    }
}

}  // namespace

namespace {

// Whether a PNG file, read past its signature, is animated: an acTL chunk
// comes before its first image data. A chunk's head is its length and type.
bool Animated(std::FILE* file) {
    constexpr int kMostChunks = 64;  // before IDAT: a header and a few others
    for (int n = 0; n < kMostChunks; ++n) {
        unsigned char head[8];
        if (std::fread(head, 1, sizeof head, file) != sizeof head) return false;
        if (std::memcmp(head + 4, "acTL", 4) == 0) return true;
        if (std::memcmp(head + 4, "IDAT", 4) == 0) return false;
        const long length =
            long{head[0]} << 24 | long{head[1]} << 16 | long{head[2]} << 8 | head[3];
        if (length < 0 || std::fseek(file, length + 4, SEEK_CUR) != 0) return false;
    }
    return false;
}

}  // namespace

bool LeftToPictureReader(const std::filesystem::path& path) {
    constexpr auto& kSignature = io::kPngSignature;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return true;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return true;  // the picture reader says why
    unsigned char start[kSignature.size()] = {};
    const std::size_t read = std::fread(start, 1, sizeof start, file);
    // Too short to be either: the picture reader says so. An animated PNG
    // is a video of its frames.
    const bool picture =
        read < sizeof start ||
        (std::memcmp(start, kSignature.data(), sizeof start) == 0 && !Animated(file));
    std::fclose(file);
    return picture;
}

void VideoFile::FormatClose::operator()(AVFormatContext* format) const {
    Av().avformat_close_input(&format);
}
void VideoFile::CodecFree::operator()(AVCodecContext* codec) const {
    Av().avcodec_free_context(&codec);
}
void VideoFile::PacketFree::operator()(AVPacket* packet) const {
    Av().av_packet_free(&packet);
}

namespace {

// The picture's limit holds for every frame: told at the stream's header,
// and by the decoder (max_pixels) for a frame that grows past it.
void RefuseTooLarge(const AVCodecParameters& stream) {
    if (stream.codec_type == AVMEDIA_TYPE_VIDEO &&
        !capture::WithinPixelLimit(stream.width, stream.height))
        throw VideoError(
            io::Message("its frames are %d x %d pixels; Mosaro takes at most %lld pixels",
                        stream.width, stream.height, capture::kMostPixels));
}

}  // namespace

VideoFile::VideoFile(const std::filesystem::path& path) : checks_(path) {
    QuietCodecLog();
    TakeLoggedError("");
    const AVInputFormat* container = ContainerOf(path);
    if (container == nullptr) throw VideoError("neither a PNG picture nor a video");
    AVFormatContext* opened = nullptr;
    int error = Av().avformat_open_input(&opened, path.c_str(), container, nullptr);
    if (error < 0)
        throw VideoError("a video that cannot be read: " + TakeLoggedError(ErrorText(error)));
    format_.reset(opened);
    // Looking into the streams decodes a frame: one too large is refused
    // first, where the container's header says its size.
    for (unsigned s = 0; s < format_->nb_streams; ++s)
        RefuseTooLarge(*format_->streams[s]->codecpar);
    if ((error = Av().avformat_find_stream_info(format_.get(), nullptr)) < 0)
        throw VideoError("not a video that can be read: " + TakeLoggedError(ErrorText(error)));
    const AVCodec* decoder = nullptr;
    stream_ = Av().av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) throw VideoError("a file with no video in it");
    if (stream_ < 0 || decoder == nullptr)
        throw VideoError("a video of a kind that cannot be decoded");
    codec_.reset(Av().avcodec_alloc_context3(decoder));
    packet_.reset(Av().av_packet_alloc());
    if (codec_ == nullptr || packet_ == nullptr) throw std::bad_alloc();
    const AVCodecParameters* stream = format_->streams[stream_]->codecpar;
    RefuseTooLarge(*stream);
    Av().avcodec_parameters_to_context(codec_.get(), stream);
    codec_->max_pixels = capture::kMostPixels;
    // Every core, up to a point: each of a decoder's threads holds frames of
    // its own (an hour at 1080 lines took 230 MB with 16 of them).
    codec_->thread_count = std::min(Av().av_cpu_count(), kMostDecoderThreads);
    codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // Damage a decoder would hide (concealed macroblocks, a bitstream that
    // reads on past an error) is told as damage: a frame drawn from a guess
    // must not give blocks to the tile set.
    codec_->err_recognition |= AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_EXPLODE;
    if ((error = Av().avcodec_open2(codec_.get(), decoder, nullptr)) < 0)
        throw VideoError("its video cannot be decoded: " + TakeLoggedError(ErrorText(error)));
}

// Counts from the stream's own start: with a time base of 1/90000 and a start of 9000, timestamp
// 99000 is 1 second. A missing timestamp gives 0.
double VideoFile::SecondsOf(std::int64_t timestamp) const {
    if (timestamp == AV_NOPTS_VALUE) return 0;
    const AVStream* stream = format_->streams[stream_];
    const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    return static_cast<double>(timestamp - start) * av_q2d(stream->time_base);
}

double VideoFile::Duration() const {
    const AVStream* stream = format_->streams[stream_];
    // The stream's length is in its own time base, the container's in AV_TIME_BASE units, so
    // 12500000 there is 12.5 seconds.
    if (stream->duration != AV_NOPTS_VALUE)
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    if (format_->duration != AV_NOPTS_VALUE)
        return static_cast<double>(format_->duration) / AV_TIME_BASE;
    return 0;
}

double VideoFile::FrameRate() const {
    const AVRational rate = format_->streams[stream_]->avg_frame_rate;
    return rate.den == 0 ? 0 : av_q2d(rate);
}

void VideoFile::Seek(double seconds) {
    const AVStream* stream = format_->streams[stream_];
    const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const auto target = start + static_cast<std::int64_t>(seconds / av_q2d(stream->time_base));
    if (Av().av_seek_frame(format_.get(), stream_, target, AVSEEK_FLAG_BACKWARD) >= 0) {
        Av().avcodec_flush_buffers(codec_.get());
        damaged_.Flushed();
        count_ = -1;  // numbers are told from the times from here on
    }
}

void VideoFile::Damaged(double seconds, std::string reason) {
    // One stretch for damage that follows damage.
    if (!damage_) damage_ = Piece{nullptr, std::move(reason), seconds};
}

// Damage alone does not stop the loop; it runs on to a good frame or the end. When both are set,
// held_ stays for the next call, which then skips the loop.
std::optional<Piece> VideoFile::Next() {
    while (!held_ && Step()) {
    }
    // A stretch of damage comes before the frame that ended it.
    if (damage_) return std::exchange(damage_, std::nullopt);
    return std::exchange(held_, std::nullopt);
}

bool VideoFile::Step() {
    // A decoder's threads log what they find in frames still in the works.
    if (ErrorLogged()) {
        damaged_.InDecoding(seconds_);
        Damaged(seconds_, TakeLoggedError(""));
    }
    std::unique_ptr<AVFrame, FrameFree> frame(Av().av_frame_alloc());
    if (frame == nullptr) throw std::bad_alloc();
    int error = Av().avcodec_receive_frame(codec_.get(), frame.get());
    if (error == 0) {
        const double seconds = SecondsOf(frame->best_effort_timestamp);
        seconds_ = seconds;
        // A frame is shown until its duration is over: a GIF's last frame
        // (or its only one) ends the video only then.
        if (frame->pkt_duration > 0)
            shownUntil_ =
                std::max(shownUntil_, seconds + static_cast<double>(frame->pkt_duration) *
                                                    av_q2d(format_->streams[stream_]->time_base));
        damaged_.Decoded(seconds);
        if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
            damaged_.InDecoding(seconds);
            Damaged(seconds, TakeLoggedError("the frame is damaged"));
            return true;
        }
        // Frames drawn from what was lost are not to be trusted until a
        // key frame starts afresh.
        if (damaged_.Spoils(seconds)) return true;
        const double rate = FrameRate();
        const std::int64_t number =
            count_ >= 0 ? count_++ : static_cast<std::int64_t>(seconds * rate + 0.5);
        held_ = Piece{
            std::make_shared<const Frame>(
                std::shared_ptr<const AVFrame>(frame.release(), FrameFree()), number, seconds),
            {},
            seconds};
        return true;
    }
    if (error == AVERROR_EOF) {
        // A file cut short often ends without an error: its container
        // still says how long it was.
        const double length = Duration(), frame = FrameRate() > 0 ? 1 / FrameRate() : 0;
        if (!ended_ && length > 0 && std::max(seconds_, shownUntil_) + 2 * frame < length)
            Damaged(seconds_, "the video ends at " + TimeOf(seconds_) + " of its " +
                                  TimeOf(length) + ": the file is cut short");
        ended_ = true;
        return false;
    }
    if (error != AVERROR(EAGAIN)) {
        damaged_.InDecoding(seconds_);
        Damaged(seconds_, TakeLoggedError(ErrorText(error)));
        return true;
    }
    if (draining_) return false;
    ReadPacket();
    return true;
}

void VideoFile::ReadPacket() {
    int error = Av().av_read_frame(format_.get(), packet_.get());
    // Damage the demuxer stepped over lies after the packets read before.
    const bool stepped = LoggedByContainer();
    if ((error < 0 && error != AVERROR_EOF) || stepped) damaged_.InContainer();
    if (error < 0) {
        // The end, or a file cut short: what the decoder holds still comes.
        if (error != AVERROR_EOF)
            Damaged(seconds_, "the file ends early: " + TakeLoggedError(ErrorText(error)));
        draining_ = true;
        Av().avcodec_send_packet(codec_.get(), nullptr);
        return;
    }
    if (packet_->stream_index != stream_) {
        if (stepped) Damaged(seconds_, TakeLoggedError(""));
        Av().av_packet_unref(packet_.get());
        return;
    }
    const double seconds = SecondsOf(packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts);
    seconds_ = seconds;
    // Told where the video goes on after it.
    if (stepped) Damaged(seconds, TakeLoggedError(""));
    damaged_.Read(seconds, (packet_->flags & AV_PKT_FLAG_KEY) != 0);
    // A demuxer that found a packet's pieces missing or out of order (MPEG-TS's
    // continuity counter) flags it and says nothing, and one that reads past
    // a cluster's wrong sum (Matroska's) does not even flag it: what the
    // decoder makes of it is drawn from what was lost.
    if ((packet_->flags & AV_PKT_FLAG_CORRUPT) != 0) {
        damaged_.InContainer();
        Damaged(seconds, TakeLoggedError("a packet of the video is damaged"));
    } else if (const std::optional<std::size_t> cluster = checks_.Damaged(packet_->pos)) {
        damaged_.InContainer();
        // One line a cluster, however many frames it held.
        if (std::exchange(damagedCluster_, cluster) != cluster)
            Damaged(seconds, "a cluster of the video fails its checksum");
    }
    error = Av().avcodec_send_packet(codec_.get(), packet_.get());
    if (error < 0 && error != AVERROR(EAGAIN)) {
        damaged_.InDecoding(seconds);
        Damaged(seconds, TakeLoggedError(ErrorText(error)));
    }
    Av().av_packet_unref(packet_.get());
}

}  // namespace video
