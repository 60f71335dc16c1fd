/*
 * Encodes RGBA pictures as H.264 and stores them in an MP4 file through FFmpeg. The constructor
 * opens the encoder and writes the file header; each Write copies the picture into a padded frame,
 * scales it to the video's fixed size in YUV420P and sends it through Encode, which moves finished
 * packets to the file. Finish flushes the encoder and writes the trailer, and the destructor does
 * so when the caller has not, then frees everything.
 */
#include "engine/capture/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct VideoEncoder::Impl {
    std::string file;
    VideoSettings settings;
    std::string encoderName;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* source = nullptr;  // the RGBA input, in FFmpeg's padded buffers (its converters read
                                // past a row's end)
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int scalerWidth = 0, scalerHeight = 0;
    std::int64_t frames = 0;
    bool headerWritten = false;
    bool finished = false;

    void Check(int code, const char* what) const {
        if (code < 0)
            throw InvalidOperationError(Str("video '", file, "': ", what, ": ", AvError(code)));
    }

    // Sends `input` (nullptr: end of stream) and writes every packet the encoder has ready.
    void Encode(AVFrame* input) {
        Check(avcodec_send_frame(codec, input), "encoding a frame");
        for (;;) {
            // Packets are taken until the encoder wants more input (EAGAIN) or is fully flushed
            // (EOF). A frame may produce no packet at first, as encoders hold frames back.
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            Check(received, "encoding a frame");
            // The muxer may change the stream's time base when the header is written. If it chose
            // 1/15360, timestamp 3 at 30 frames per second becomes 1536.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, so it can be reused without an
            // unref.
            Check(av_interleaved_write_frame(format, packet), "writing a frame");
        }
    }

    void Release() noexcept {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&source);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
    }
};

VideoEncoder::VideoEncoder(const std::filesystem::path& file, const VideoSettings& settings)
    : _impl(std::make_unique<Impl>()) {
    Impl& v = *_impl;
    v.file = file.string();
    v.settings = settings;
    // YUV420P stores one colour sample per 2 x 2 pixels, hence the even sides.
    if (settings.width < 2 || settings.height < 2 || settings.width % 2 || settings.height % 2) {
        throw InvalidArgumentError(Str("video '", v.file, "': ", settings.width, " x ",
                                       settings.height,
                                       " is not a video size (both sides even and at least 2)"));
    }
    if (settings.framesPerSecond < 1 || settings.framesPerSecond > 240) {
        throw InvalidArgumentError(Str("video '", v.file, "': ", settings.framesPerSecond,
                                       " frames per second is outside 1..240"));
    }
    // FFmpeg's own chatter (the encoder's statistics) stays off the terminal; errors reach us as
    // return codes.
    av_log_set_level(AV_LOG_ERROR);
    try {
        const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
        if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!encoder)
            throw InvalidOperationError(
                Str("video '", v.file, "': this libavcodec has no H.264 encoder"));
        v.encoderName = encoder->name;
        v.Check(avformat_alloc_output_context2(&v.format, nullptr, "mp4", v.file.c_str()),
                "choosing MP4");
        v.stream = avformat_new_stream(v.format, nullptr);
        v.codec = avcodec_alloc_context3(encoder);
        v.frame = av_frame_alloc();
        v.source = av_frame_alloc();
        v.packet = av_packet_alloc();
        if (!v.stream || !v.codec || !v.frame || !v.source || !v.packet)
            throw InvalidOperationError(Str("video '", v.file, "': out of memory"));
        v.codec->width = settings.width;
        v.codec->height = settings.height;
        v.codec->time_base = AVRational{1, settings.framesPerSecond};
        v.codec->framerate = AVRational{settings.framesPerSecond, 1};
        v.codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // A key frame at least every two seconds: 60 frames apart at 30 per second.
        v.codec->gop_size = settings.framesPerSecond * 2;
        v.codec->thread_count = settings.threads;
        // MP4 keeps the codec's setup data in the file header instead of the stream. The flag must
        // be set before the encoder opens, because that data is produced then and copied to the
        // stream afterwards.
        if (v.format->oformat->flags & AVFMT_GLOBALHEADER)
            v.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // These options belong to libx264; with another encoder its defaults stand and
        // settings.quality has no effect.
        if (v.encoderName == "libx264") {
            av_opt_set(v.codec->priv_data, "preset", "veryfast", 0);
            av_opt_set_int(v.codec->priv_data, "crf", settings.quality, 0);
        }
        v.Check(avcodec_open2(v.codec, encoder, nullptr), "opening the encoder");
        v.Check(avcodec_parameters_from_context(v.stream->codecpar, v.codec),
                "setting up the stream");
        v.stream->time_base = v.codec->time_base;
        v.stream->avg_frame_rate = v.codec->framerate;
        v.frame->format = AV_PIX_FMT_YUV420P;
        v.frame->width = settings.width;
        v.frame->height = settings.height;
        v.Check(av_frame_get_buffer(v.frame, 0), "allocating a frame");
        // Opening truncates an existing file, so it comes after the encoder has accepted the
        // settings.
        v.Check(avio_open(&v.format->pb, v.file.c_str(), AVIO_FLAG_WRITE), "opening the file");
        v.Check(avformat_write_header(v.format, nullptr), "writing the header");
        v.headerWritten = true;
    } catch (...) {
        // The destructor does not run when the constructor throws, so the FFmpeg objects are freed
        // here.
        v.Release();
        throw;
    }
}

VideoEncoder::~VideoEncoder() {
    // An exception must not leave a destructor, and Release has to run even when finishing fails.
    try {
        Finish();
    } catch (const std::exception& error) {
        LogError(error.what());
    }
    _impl->Release();
}

void VideoEncoder::Write(const std::uint8_t* rgba, int width, int height) {
    Impl& v = *_impl;
    if (v.finished) throw InvalidOperationError(Str("video '", v.file, "': already finished"));
    if (!rgba || width < 1 || height < 1)
        throw InvalidArgumentError(Str("video '", v.file, "': no pixels to write"));
    // The input may change size between frames while the video's size stays, so scaler and source
    // frame are rebuilt only then. Each picture is stretched to fill the video, whatever its
    // shape.
    if (!v.scaler || width != v.scalerWidth || height != v.scalerHeight) {
        sws_freeContext(v.scaler);
        v.scaler =
            sws_getContext(width, height, AV_PIX_FMT_RGBA, v.settings.width, v.settings.height,
                           AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!v.scaler)
            throw InvalidOperationError(
                Str("video '", v.file, "': cannot convert ", width, " x ", height));
        v.scalerWidth = width;
        v.scalerHeight = height;
        av_frame_unref(v.source);
        v.source->format = AV_PIX_FMT_RGBA;
        v.source->width = width;
        v.source->height = height;
        v.Check(av_frame_get_buffer(v.source, 0), "allocating a frame");
    }
    // Input rows are packed at width * 4 bytes, but the source frame's rows start linesize bytes
    // apart, so they are copied one by one.
    const auto row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(v.source->data[0] + static_cast<std::ptrdiff_t>(y) * v.source->linesize[0],
                    rgba + row * static_cast<std::size_t>(y), row);
    }
    // The encoder may still hold the previous picture's buffer; the frame then gets a new one, so
    // scaling does not overwrite a picture waiting to be encoded.
    v.Check(av_frame_make_writable(v.frame), "preparing a frame");
    sws_scale(v.scaler, v.source->data, v.source->linesize, 0, height, v.frame->data,
              v.frame->linesize);
    // The time base is one frame, so the frame count serves as timestamp: at 30 per second, frame
    // 45 shows at 1.5 seconds.
    v.frame->pts = v.frames;
    v.Encode(v.frame);
    ++v.frames;
}

void VideoEncoder::Finish() {
    Impl& v = *_impl;
    if (v.finished || !v.headerWritten) return;
    // Set before the work, so the destructor does not repeat a failed attempt. Packets held back
    // by the encoder must be written before the trailer, which completes the index that players
    // need.
    v.finished = true;
    v.Encode(nullptr);
    v.Check(av_write_trailer(v.format), "finishing the file");
}

const std::string& VideoEncoder::encoderName() const noexcept {
    return _impl->encoderName;
}
// Counts frames the encoder took; before Finish, some may not have reached the file.
std::int64_t VideoEncoder::framesWritten() const noexcept {
    return _impl->frames;
}

}  // namespace engine
