// The game recorded as a player would film it: in a real window (Xvfb), with the capture cursor,
// read back with the same FFmpeg libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/game/GameSession.h"
#include "engine/capture/VideoDecoder.h"
#include "engine/core/Errors.h"
#include "engine/host/WindowHost.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

bool HasDisplay() {
    return std::getenv("DISPLAY") != nullptr;
}

struct Rgb {
    float r, g, b;
};

// The mean colour of the 7 x 7 pixels around (x, y), y from the top.
Rgb Around(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    Rgb sum{0, 0, 0};
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const std::uint8_t* p =
                &rgba[static_cast<std::size_t>(((y + dy) * width + x + dx) * 4)];
            sum.r += p[0] / 255.f / 49;
            sum.g += p[1] / 255.f / 49;
            sum.b += p[2] / 255.f / 49;
        }
    }
    return sum;
}

TEST(GameRecording, AnAutoplayRecordedToMp4HasTheFramesSizeAndRateAsked) {
    if (!HasDisplay()) GTEST_SKIP() << "no display";
    testing_support::TempDirectory directory;
    const auto video = directory.path() / "autoplay.mp4";
    const std::string command = std::string(MORVANE_GAME) +
                                " --autoplay --capture --fresh --data-dir '" +
                                (directory.path() / "data").string() +
                                "' --frames 48 --record-fps 60 --record-size 270x480 --record '" +
                                video.string() + "' > /dev/null 2>&1";
    // The frame budget ends the autoplay before a level is done: a non-zero exit that says so.
    (void)std::system(command.c_str());
    VideoDecoder decoder(video);
    EXPECT_STREQ(decoder.codecName(), "h264");
    EXPECT_EQ(decoder.width(), 270);
    EXPECT_EQ(decoder.height(), 480);
    EXPECT_DOUBLE_EQ(decoder.framesPerSecond(), 60);
    std::vector<std::uint8_t> rgba;
    int frames = 0;
    while (decoder.Next(rgba)) ++frames;
    EXPECT_EQ(frames, 48);
}

TEST(GameRecording, AFrameWherePointerPressesShowsThePressedHand) {
    testing_support::TempDirectory directory;
    HostOptions options;
    options.fresh = true;
    options.dataDirectory = (directory.path() / "data").string();
    options.capture = true;
    options.recordPath = (directory.path() / "press.mp4").string();
    game::GameSession session(options, game::GameSession::Start::WorldOnly);
    std::unique_ptr<WindowHost> host;
    try {
        host = std::make_unique<WindowHost>(session.world(), options,
                                            WindowHostSettings{.visible = false});
    } catch (const InvalidOperationError& error) {
        GTEST_SKIP() << "no display: " << error.what();
    }
    session.LoadScene();
    // Over the empty sky below the board, clear of the pieces' tray.
    const Vec2 at{static_cast<float>(Screen::width()) * 0.3f,
                  static_cast<float>(Screen::height()) * 0.72f};
    host->UseScriptedPointers()
        .MoveTo(kMousePointerId, at)
        .Wait(15)
        .Press(kMousePointerId, at)
        .Wait(15)
        .Release(kMousePointerId);
    for (int i = 0; i < 45; ++i) host->RunFrame();
    host->FinishRecording();

    VideoDecoder decoder(options.recordPath);
    const int width = decoder.width(), height = decoder.height();
    // The hand's palm lies 13 pixels right of and 66 below its fingertip, which sits on the
    // pointer.
    const int palmX = static_cast<int>(at.x) + 13;
    const int palmY = height - static_cast<int>(at.y) + 66;
    std::vector<std::uint8_t> rgba;
    std::vector<Rgb> palm;
    while (decoder.Next(rgba)) palm.push_back(Around(rgba, width, palmX, palmY));
    ASSERT_EQ(palm.size(), 45u);
    const Rgb before = palm[12], pressed = palm[24], after = palm[42];
    EXPECT_GT(before.r, 0.93f) << "the white hand before the press";
    EXPECT_GT(before.b, 0.93f);
    EXPECT_LT(pressed.r, 0.9f) << "the pressed hand's cooler tint while pressed";
    EXPECT_GT(pressed.r, 0.72f) << "not the sky";
    EXPECT_GT(pressed.b, 0.93f);
    EXPECT_GT(after.r, 0.93f) << "white again after the release";
}

}  // namespace
