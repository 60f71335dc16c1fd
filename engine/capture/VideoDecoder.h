#pragma once
// Reads the video stream of a file back as RGBA8 frames (rows top first), through the same FFmpeg
// libraries the recorder writes with: for tests of recordings and for pulling frames out of a
// video to look at.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

class VideoDecoder {
public:
    // InvalidOperationError naming the file and FFmpeg's reason when it has no decodable video.
    explicit VideoDecoder(const std::filesystem::path& file);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    [[nodiscard]] int width() const noexcept;
    [[nodiscard]] int height() const noexcept;
    // The stream's frame rate (frames per second, 0 when the file gives none).
    [[nodiscard]] double framesPerSecond() const noexcept;
    // "h264", ...
    [[nodiscard]] const char* codecName() const noexcept;

    // The next frame in display order into `rgba`; false at the end of the stream.
    bool Next(std::vector<std::uint8_t>& rgba);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
