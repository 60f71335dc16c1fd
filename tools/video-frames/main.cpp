// Pulls frames out of a recorded video as PNG files, to look at:
//   video-frames FILE.mp4 DIR [EVERY]   writes every EVERY-th frame (default 30) as
//   DIR/frame_NNNNNN.png
// and prints the video's size, rate and frame count.
#include <stb_image_write.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/capture/VideoDecoder.h"

// Checks the arguments, then steps through the video one frame at a time, reusing a single RGBA
// buffer and saving the selected frames as it goes. Bad arguments return 2 before the video is
// opened; a failed write or a thrown exception returns 1, leaving PNGs already saved in place.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: video-frames FILE.mp4 DIR [EVERY]\n");
        return 2;
    }
    int every = 30;
    if (argc == 4) {
        const std::string text = argv[3];
        // The end check rejects trailing text that from_chars would leave unread, so "12x" fails
        // instead of becoming 12.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), every);
        if (error != std::errc{} || end != text.data() + text.size() || every < 1) {
            std::fprintf(stderr,
                         "video-frames: EVERY must be a whole number of at least 1, got '%s'\n",
                         argv[3]);
            return 2;
        }
    }
    try {
        engine::VideoDecoder video(argv[1]);
        const std::filesystem::path directory = argv[2];
        std::filesystem::create_directories(directory);
        std::vector<std::uint8_t> rgba;
        long long index = 0, written = 0;
        while (video.Next(rgba)) {
            // Counting starts at 0, so the first frame is always kept: 61 frames at the default 30
            // give 0, 30 and 60.
            if (index % every == 0) {
                char name[32];
                // Zero padding keeps name order equal to frame order up to 999999; even a 19-digit
                // index fits in 32 bytes.
                std::snprintf(name, sizeof name, "frame_%06lld.png", index);
                const std::string file = (directory / name).string();
                if (!stbi_write_png(file.c_str(), video.width(), video.height(), 4, rgba.data(),
                                    video.width() * 4)) {
                    std::fprintf(stderr, "video-frames: cannot write '%s'\n", file.c_str());
                    return 1;
                }
                ++written;
            }
            ++index;
        }
        std::printf("%s: %s, %d x %d, %.3f frames/s, %lld frames; %lld written to %s\n", argv[1],
                    video.codecName(), video.width(), video.height(), video.framesPerSecond(),
                    index, written, argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "video-frames: %s\n", error.what());
        return 1;
    }
    return 0;
}
