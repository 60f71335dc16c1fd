// The recorder writes what it is handed, every frame, and reads back with the same libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/capture/ScreenRecorder.h"
#include "engine/capture/VideoDecoder.h"
#include "engine/core/Errors.h"
#include "tests/support/TempDirectory.h"

namespace {

using engine::RecordingSettings;
using engine::ScreenRecorder;
using engine::VideoDecoder;

// A frame whose left half is red and right half blue, with a white bar at row `bar`.
std::vector<std::uint8_t> Frame(int width, int height, int bar) {
    // Four bytes per pixel, RGBA, rows from the top with no padding between them.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
            // The bar covers seven rows, from bar - 3 to bar + 3, and is cut off at the edges of
            // the picture: for bar 0 rows 0 to 3 are left.
            const bool white = std::abs(y - bar) < 4;
            // The condition groups as (white || left half) ? 255 : 0, so the bar sets all three
            // colours. For an odd width such as 51 the red half is columns 0 to 24.
            p[0] = white || x < width / 2 ? 255 : 0;
            p[1] = white ? 255 : 0;
            p[2] = white || x >= width / 2 ? 255 : 0;
            p[3] = 255;
        }
    }
    return rgba;
}

const std::uint8_t* Pixel(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    // The pointer reaches into the caller's vector and is good until that vector is refilled or
    // resized.
    return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
}

TEST(ScreenRecorder, AnMp4HoldsEveryFrameAtTheRateAndSizeAskedWithItsPicture) {
    testing_support::TempDirectory directory;
    const auto file = directory.path() / "clip.mp4";
    {
        // The frames handed in are 192 x 128, twice the size asked for, so the recorder has to
        // scale them. A queue of one frame makes Submit run into a full queue.
        ScreenRecorder recorder(
            {.target = file, .framesPerSecond = 60, .width = 96, .height = 64, .queuedFrames = 1});
        for (int i = 0; i < 75; ++i) {
            std::vector<std::uint8_t> frame = Frame(192, 128, i);
            recorder.Submit(frame, 192, 128);
        }
        // The count is read after Finish, when the frames still queued have been written.
        recorder.Finish();
        EXPECT_EQ(recorder.framesWritten(), 75) << "a full queue waits; nothing is dropped";
        EXPECT_EQ(recorder.encoderName(), "libx264");
    }
    // The recorder's scope has ended by now, so the file is complete before it is opened for
    // reading.
    VideoDecoder video(file);
    EXPECT_STREQ(video.codecName(), "h264");
    EXPECT_EQ(video.width(), 96);
    EXPECT_EQ(video.height(), 64);
    EXPECT_DOUBLE_EQ(video.framesPerSecond(), 60);
    std::vector<std::uint8_t> rgba;
    int frames = 0;
    while (video.Next(rgba)) {
        if (frames == 40) {
            // Row 50 lies well below the bar, which is near row 20 in this frame, and both columns
            // are far from the middle. The limits are loose because H.264 is lossy.
            const std::uint8_t* left = Pixel(rgba, 96, 10, 50);
            const std::uint8_t* right = Pixel(rgba, 96, 86, 50);
            const std::uint8_t* bar = Pixel(rgba, 96, 48, 20);  // row 40 of 128, scaled to 64
            EXPECT_GT(left[0], 200);
            EXPECT_LT(left[2], 60);
            EXPECT_GT(right[2], 200);
            EXPECT_LT(right[0], 60);
            // Green tells the bar from the background, as it is 0 in both the red and the blue
            // half.
            EXPECT_GT(bar[1], 200) << "the frame in its place: the bar of frame 40";
        }
        ++frames;
    }
    EXPECT_EQ(frames, 75);
}

TEST(ScreenRecorder, OddFrameSizesAreRecordedAtTheEvenSizeBelow) {
    testing_support::TempDirectory directory;
    const auto file = directory.path() / "odd.mp4";
    {
        // No size or rate is given, so the size follows the frame, 51 x 33 becoming 50 x 32, and
        // the rate is the default of 30. Finish is not called either: leaving the scope has to
        // complete the file.
        ScreenRecorder recorder({.target = file});
        std::vector<std::uint8_t> frame = Frame(51, 33, 5);
        recorder.Submit(frame, 51, 33);
    }
    VideoDecoder video(file);
    EXPECT_EQ(video.width(), 50);
    EXPECT_EQ(video.height(), 32);
    EXPECT_DOUBLE_EQ(video.framesPerSecond(), 30);
}

TEST(ScreenRecorder, ADirectoryGetsNumberedPngFrames) {
    testing_support::TempDirectory directory;
    const auto target = directory.path() / "frames";
    // The trailing slash marks the target as a directory, which does not exist yet and is made by
    // the recorder.
    ScreenRecorder recorder({.target = target.string() + "/"});
    EXPECT_TRUE(recorder.writesPngs());
    std::vector<std::uint8_t> spare;
    for (int i = 0; i < 3; ++i) {
        std::vector<std::uint8_t> frame = Frame(16, 8, i);
        recorder.Submit(frame, 16, 8);
    }
    recorder.Finish();
    // Numbering starts at 1 with six digits, so three frames end at 000003 and a fourth file must
    // not appear.
    EXPECT_TRUE(std::filesystem::is_regular_file(target / "frame_000001.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(target / "frame_000003.png"));
    EXPECT_FALSE(std::filesystem::exists(target / "frame_000004.png"));
}

TEST(ScreenRecorder, BadSettingsAreRefusedNamingWhatIsWrong) {
    struct Bad {
        RecordingSettings settings;
        const char* message;
    };
    // Each entry has one fault and a piece of text that the error must contain. The settings are
    // refused on construction, before a frame is submitted.
    for (const Bad& bad : {Bad{{.target = "a.mp4", .framesPerSecond = 25}, "30 or 60"},
                           Bad{{.target = "a.mp4", .width = 101, .height = 50}, "101 x 50"},
                           Bad{{.target = "a.mp4", .width = 100, .height = 0}, "100 x 0"},
                           Bad{{.target = "a.avi"}, ".mp4"}, Bad{{.target = ""}, "no file"}}) {
        try {
            ScreenRecorder recorder(bad.settings);
            // This failure is not fatal, so the remaining entries are still tried.
            ADD_FAILURE() << "accepted: " << bad.message;
        } catch (const engine::InvalidArgumentError& error) {
            EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos)
                << error.what();
        }
    }
}

TEST(ScreenRecorder, AFileThatCannotBeWrittenFailsTheRecordingNamingIt) {
    ScreenRecorder recorder({.target = "/nonexistent-directory/clip.mp4"});
    std::vector<std::uint8_t> frame = Frame(16, 16, 0);
    // The path is not refused on construction, and this first Submit stands outside the try block,
    // so an error thrown here would fail the test.
    recorder.Submit(frame, 16, 16);
    try {
        // The error may come back from a later Submit or, at the latest, from Finish; the test
        // accepts either.
        for (int i = 0; i < 20; ++i) {
            frame = Frame(16, 16, 0);
            recorder.Submit(frame, 16, 16);
        }
        recorder.Finish();
        ADD_FAILURE() << "the failure was not reported";
    } catch (const engine::InvalidOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-directory/clip.mp4"),
                  std::string::npos)
            << error.what();
    }
}

TEST(VideoDecoder, AFileThatIsNoVideoIsRefusedNamingIt) {
    testing_support::TempDirectory directory;
    const auto file = directory.path() / "not-a-video.mp4";
    std::FILE* out = std::fopen(file.string().c_str(), "w");
    std::fputs("hello", out);
    // Closing flushes the text to disk, so the decoder finds a real file with the wrong content
    // and not an empty one.
    std::fclose(out);
    try {
        VideoDecoder video(file);
        ADD_FAILURE();
    } catch (const engine::InvalidOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("not-a-video.mp4"), std::string::npos);
    }
}

}  // namespace
