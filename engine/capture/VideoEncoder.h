#pragma once
// Writes frames of RGBA8 pixels (rows top first) to a video file: H.264 in MP4 through FFmpeg's
// libraries (libavcodec, libavformat, libswscale), at a steady frame rate, scaled to the size
// asked. One thread at a time; ScreenRecorder runs it on a worker thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

struct VideoSettings {
    int width = 540;  // of the video, even (H.264's 4:2:0 needs even sides)
    int height = 960;
    int framesPerSecond = 30;
    int quality = 20;  // the encoder's constant-rate factor: lower is better and larger
    // Encoder threads (0: as many as the encoder wants). Two keep a phone-sized video well ahead
    // of 60 frames/s and leave the game its cores; more were slower on a busy machine.
    int threads = 2;
};

class VideoEncoder {
public:
    // Opens `file` and the encoder. InvalidArgumentError for odd or non-positive sizes or a frame
    // rate other than 1..240; InvalidOperationError naming the file and FFmpeg's reason when the
    // file or the encoder cannot be opened.
    VideoEncoder(const std::filesystem::path& file, const VideoSettings& settings);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Encodes the next frame (`width` x `height` RGBA8, scaled to the video's size). Throws
    // InvalidOperationError when encoding or writing fails.
    void Write(const std::uint8_t* rgba, int width, int height);
    // Flushes the encoder and finishes the file; later writes are refused. Called by the
    // destructor when not called before (errors then are only logged).
    void Finish();

    // "libx264", or the H.264 encoder this libavcodec has.
    [[nodiscard]] const std::string& encoderName() const noexcept;
    [[nodiscard]] std::int64_t framesWritten() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
