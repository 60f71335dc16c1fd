/*
 * Opens a file with FFmpeg, picks its video stream and yields one tightly packed RGBA picture per
 * Next call. Packets go from the file to the decoder until it returns a frame, which is converted
 * into a padded frame and copied out row by row. At the end of the file the decoder is drained of
 * the frames it still holds.
 */
#include "engine/capture/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {

struct VideoDecoder::Impl {
    std::string file;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* converted =
        nullptr;  // RGBA, in FFmpeg's padded buffers (its converters write past a row's end)
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    bool draining = false;

    // Turns a negative FFmpeg code into an exception; other results pass, since some calls return
    // a useful number such as a stream index.
    void Check(int code, const char* what) const {
        if (code >= 0) return;
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        throw InvalidOperationError(Str("video '", file, "': ", what, ": ", text));
    }
    // The free functions accept null, so a half-built decoder can be released too. Runs once: from
    // the constructor's catch, or from the destructor, which does not run when the constructor
    // threw.
    void Release() noexcept {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&converted);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

VideoDecoder::VideoDecoder(const std::filesystem::path& file) : _impl(std::make_unique<Impl>()) {
    Impl& v = *_impl;
    v.file = file.string();
    av_log_set_level(AV_LOG_ERROR);
    try {
        v.Check(avformat_open_input(&v.format, v.file.c_str(), nullptr, nullptr), "opening");
        v.Check(avformat_find_stream_info(v.format, nullptr), "reading the streams");
        const AVCodec* decoder = nullptr;
        v.stream = av_find_best_stream(v.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        v.Check(v.stream, "finding the video stream");
        v.codec = avcodec_alloc_context3(decoder);
        v.frame = av_frame_alloc();
        v.converted = av_frame_alloc();
        v.packet = av_packet_alloc();
        if (!v.codec || !v.frame || !v.converted || !v.packet)
            throw InvalidOperationError(Str("video '", v.file, "': out of memory"));
        v.Check(avcodec_parameters_to_context(v.codec, v.format->streams[v.stream]->codecpar),
                "reading the codec");
        v.Check(avcodec_open2(v.codec, decoder, nullptr), "opening the decoder");
    } catch (...) {
        v.Release();
        throw;
    }
}

VideoDecoder::~VideoDecoder() {
    _impl->Release();
}

int VideoDecoder::width() const noexcept {
    return _impl->codec->width;
}
int VideoDecoder::height() const noexcept {
    return _impl->codec->height;
}
const char* VideoDecoder::codecName() const noexcept {
    return _impl->codec->codec->name;
}

double VideoDecoder::framesPerSecond() const noexcept {
    const AVRational rate = _impl->format->streams[_impl->stream]->avg_frame_rate;
    // An unknown rate can have a zero denominator, which must not be divided by; 30000/1001 gives
    // about 29.97.
    return rate.den ? av_q2d(rate) : 0.0;
}

bool VideoDecoder::Next(std::vector<std::uint8_t>& rgba) {
    Impl& v = *_impl;
    for (;;) {
        // Asks for a frame before reading more, because one packet may yield none or several.
        const int received = avcodec_receive_frame(v.codec, v.frame);
        if (received == 0) break;
        if (received == AVERROR_EOF) return false;
        if (received != AVERROR(EAGAIN)) v.Check(received, "decoding");
        if (v.draining) return false;
        const int read = av_read_frame(v.format, v.packet);
        if (read == AVERROR_EOF) {
            // The null packet tells the decoder that no more input comes, so the next rounds
            // receive its delayed frames.
            v.draining = true;
            v.Check(avcodec_send_packet(v.codec, nullptr), "decoding");
            continue;
        }
        v.Check(read, "reading");
        // Packets of other streams, such as sound, are skipped.
        if (v.packet->stream_index == v.stream)
            v.Check(avcodec_send_packet(v.codec, v.packet), "decoding");
        av_packet_unref(v.packet);
    }
    const int w = v.frame->width, h = v.frame->height;
    v.scaler = sws_getCachedContext(v.scaler, w, h, static_cast<AVPixelFormat>(v.frame->format), w,
                                    h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!v.scaler)
        throw InvalidOperationError(Str("video '", v.file, "': cannot convert its frames"));
    // A new frame has width 0, so the first picture allocates here, and later ones only when the
    // size changes.
    if (v.converted->width != w || v.converted->height != h) {
        av_frame_unref(v.converted);
        v.converted->format = AV_PIX_FMT_RGBA;
        v.converted->width = w;
        v.converted->height = h;
        v.Check(av_frame_get_buffer(v.converted, 0), "allocating a frame");
    }
    sws_scale(v.scaler, v.frame->data, v.frame->linesize, 0, h, v.converted->data,
              v.converted->linesize);
    // Rows in the converted frame may be longer than the picture's: at width 1278 a row holds 5112
    // bytes of pixels, and any padding after them is left out of `rgba`.
    const auto row = static_cast<std::size_t>(w) * 4;
    rgba.resize(row * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(
            &rgba[row * static_cast<std::size_t>(y)],
            v.converted->data[0] + static_cast<std::ptrdiff_t>(y) * v.converted->linesize[0], row);
    }
    av_frame_unref(v.frame);
    return true;
}

}  // namespace engine
