#pragma once

// The system's video libraries, loaded the first time a video is met: they
// bring some 130 shared libraries with them, which would cost every run
// (and every picture run) tens of milliseconds to start and some 200 MB of
// address space.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace video {

#define MOSARO_LIBAV_FUNCTIONS(F)    \
    F(av_probe_input_format3)        \
    F(avformat_open_input)           \
    F(avformat_find_stream_info)     \
    F(av_find_best_stream)           \
    F(avformat_close_input)          \
    F(av_read_frame)                 \
    F(av_seek_frame)                 \
    F(avcodec_alloc_context3)        \
    F(avcodec_parameters_to_context) \
    F(avcodec_open2)                 \
    F(avcodec_free_context)          \
    F(avcodec_send_packet)           \
    F(avcodec_receive_frame)         \
    F(avcodec_flush_buffers)         \
    F(av_packet_alloc)               \
    F(av_packet_free)                \
    F(av_packet_unref)               \
    F(av_frame_alloc)                \
    F(av_frame_free)                 \
    F(av_strerror)                   \
    F(av_cpu_count)                  \
    F(av_log_set_callback)           \
    F(av_log_format_line2)           \
    F(av_pix_fmt_desc_get)           \
    F(av_get_pix_fmt_name)           \
    F(sws_getContext)                \
    F(sws_scale)                     \
    F(sws_freeContext)

// Each function of the libraries that Mosaro calls, by its own name.
struct Libav {
#define MOSARO_LIBAV_POINTER(name) decltype(&::name) name = nullptr;
    MOSARO_LIBAV_FUNCTIONS(MOSARO_LIBAV_POINTER)
#undef MOSARO_LIBAV_POINTER
};

// The libraries, loaded once. Throws VideoError when they cannot be.
const Libav& Av();

}  // namespace video
