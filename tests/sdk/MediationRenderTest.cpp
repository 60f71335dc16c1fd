// The local ad network's screens in real pixels (run under Xvfb; skipped where no display exists).
#include <gtest/gtest.h>

#include "engine/assets/StoredSettings.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "sdk/mediation/MediationSdk.h"
#include "tests/support/HiddenGlWindow.h"
#include "tests/support/TempDirectory.h"

namespace sdk::mediation {
namespace {

// The hidden window and the engine's screen share this size, so layout coordinates can be used
// directly as pixel positions.
constexpr int kWidth = 360, kHeight = 640;
constexpr const char* kUnit = "0011223344556677";
constexpr const char* kBanner = "8899aabbccddeeff";

class MediationRender : public testing::Test {
protected:
    // The display check sits here because a skip in SetUp keeps the test body from running;
    // TearDown still runs and restores the shared state.
    void SetUp() override {
        engine::StoredSettings::SetDataDirectory(directory.path());
        engine::Screen::SetSize(kWidth, kHeight);
        if (auto why =
                testing_support::DrawInHiddenGlWindow(world, "ads render test", kWidth, kHeight)) {
            GTEST_SKIP() << *why;
        }
        // Opaque red stands for the game. Uncovered pixels have red near 1 and green near 0, which
        // is what the tests look for.
        world.CreateObject("Camera").AddComponent<engine::Camera>().SetClearColor({1, 0, 0, 1});
        NetworkSettings settings;
        // With no delays and full fill, the three frames at the end of SetUp are enough to
        // initialise and have an interstitial ready.
        settings.initializeSeconds = 0;
        settings.loadSecondsMin = settings.loadSecondsMax = 0;
        settings.fillRate = 1;
        settings.countdownSeconds = 1;
        settings.headlessCloseSeconds = 0.1f;  // would close it at once if the window were not seen
        ads.Configure(settings);
        ads.SetSdkKey("render-test-key-0000");
        ads.Initialize();
        ads.LoadInterstitial(kUnit);
        Frames(3);
    }
    void TearDown() override {
        // The world goes down first, while the screen size and data directory it ran with are
        // still in place.
        world.Shutdown();
        engine::Screen::Reset();
        engine::StoredSettings::SetDataDirectory({});
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(1.f / 60.f);
    }
    // The colour at (x, y) from the lower-left corner of the last frame.
    engine::Color At(int x, int y) {
        // Rows in the buffer run from the top while y counts from the bottom, so the row is
        // flipped. For (80, 4) the row is 640 - 1 - 4 = 635 and the byte offset (635 * 360 + 80) *
        // 4 = 914720.
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(world.System<engine::RenderSystem>().ReadPixels(rgba, width, height));
        // A failed EXPECT does not leave the function, so this guard keeps the index below inside
        // the buffer when the read gave another size.
        if (width != kWidth || height != kHeight) return {};
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(height - 1 - y) * kWidth +
                                       static_cast<std::size_t>(x)) *
                                      4];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    }

    testing_support::TempDirectory directory;
    engine::World world;
    // Bound from the world, so it has to be declared after it.
    MediationSdk& ads = world.System<MediationSdk>();
};

TEST_F(MediationRender, BannerSitsAtTheBottomCentreInItsBackgroundColour) {
    ads.CreateBanner(kBanner, BannerPosition::BottomCenter);
    ads.SetBannerBackgroundColor(kBanner, {1, 1, 1, 0.8f});
    ads.ShowBanner(kBanner);
    Frames(2);
    // The point (80, 4) lies left of the centre, inside the banner. White at 0.8 over red blends
    // to green 0.8 * 1 + 0.2 * 0 = 0.8 and red 1, which clears both limits.
    const engine::Color banner = At(kWidth / 2 - 100, 4);
    EXPECT_GT(banner.g, 0.6f) << "white at 0.8 over the red clear colour";
    EXPECT_GT(banner.r, 0.9f);
    EXPECT_LT(At(kWidth / 2, kHeight / 2).g, 0.1f) << "the rest of the screen shows the game";
    EXPECT_LT(At(kWidth / 2, kHeight - 4).g, 0.1f);
    EXPECT_LT(At(2, 4).g, 0.1f) << "the banner does not span a wide screen's corner";
}

TEST_F(MediationRender, InterstitialCoversTheScreenUntilItIsClosed) {
    ASSERT_TRUE(ads.IsInterstitialReady(kUnit));
    ads.ShowInterstitial(kUnit);
    // 30 frames are 0.5 s: well past the 0.1 s headless close, yet short of the 1 s countdown. An
    // ad still up therefore shows that the window counted as seen.
    Frames(30);
    ASSERT_TRUE(ads.isShowingInterstitial()) << "with a display it waits for its close button";
    // Points near the bottom left, the middle and the right edge. The clear colour has red 1, so a
    // low red value means that the ad covers it.
    for (const auto& [x, y] :
         {std::pair{2, 2}, {kWidth / 2, kHeight / 3}, {kWidth - 3, kHeight - 200}}) {
        const engine::Color c = At(x, y);
        EXPECT_LT(c.r, 0.3f) << "covered at " << x << ", " << y;
    }
    // Together with the 30 frames above this makes 70, about 1.17 s, so the countdown of 1 s is
    // over and the button is drawn.
    Frames(40);
    // Its close button is drawn where it says it is, at the top left; the top right stays dark.
    const engine::Vec2 button = MediationSdk::CloseButtonArea({kWidth, kHeight}).center();
    const engine::Color face = At(static_cast<int>(button.x), static_cast<int>(button.y));
    EXPECT_GT(face.b, 0.35f) << "the button's face at " << button.x << ", " << button.y;
    // The button's position mirrored across the screen, at the same height.
    const engine::Color corner =
        At(kWidth - static_cast<int>(button.x), static_cast<int>(button.y));
    EXPECT_LT(corner.b, 0.2f) << "nothing at the top right";
    EXPECT_TRUE(ads.CloseInterstitial());
    Frames(2);
    EXPECT_GT(At(kWidth / 2, kHeight / 3).r, 0.9f) << "the game shows again";
}

// A notch of 40 and a home bar of 30 pixels: the banner stands on the home bar, the close
// button hangs below the notch, each drawn where it says it is.
TEST_F(MediationRender, ScreensKeepClearOfTheNotchAndTheHomeBar) {
    engine::Screen::SetSafeInsets({.top = 40, .bottom = 30});
    ads.CreateBanner(kBanner, BannerPosition::BottomCenter);
    ads.SetBannerBackgroundColor(kBanner, {1, 1, 1, 1});
    ads.ShowBanner(kBanner);
    Frames(2);
    // The area is computed after the insets were set; the call passes just the screen size, yet
    // the result must start at 30.
    const engine::Rect banner =
        MediationSdk::BannerArea({kWidth, kHeight}, BannerPosition::BottomCenter);
    EXPECT_EQ(banner.y, 30);
    // Rows 32 and 20 lie on either side of the bar's upper edge at 30: banner above, red game
    // below.
    EXPECT_GT(At(kWidth / 2, 32).g, 0.9f) << "the banner just above the home bar";
    EXPECT_LT(At(kWidth / 2, 20).g, 0.1f) << "the home bar shows the game";
    EXPECT_LT(At(kWidth / 2, static_cast<int>(banner.max().y) + 2).g, 0.1f);

    ads.ShowInterstitial(kUnit);
    Frames(70);  // past the countdown
    const engine::Rect close = MediationSdk::CloseButtonArea({kWidth, kHeight});
    // The notch takes the rows from 600 up, so the button's upper edge may reach 600 at most.
    EXPECT_LE(close.max().y, kHeight - 40);
    const engine::Vec2 centre = close.center();
    EXPECT_GT(At(static_cast<int>(centre.x), static_cast<int>(centre.y)).b, 0.35f)
        << "the button's face at " << centre.x << ", " << centre.y;
    EXPECT_LT(At(static_cast<int>(centre.x), static_cast<int>(close.max().y) + 2).b, 0.2f)
        << "nothing of it above its area";
    // Row 620 is in the middle of the notch's strip, in the button's own column.
    EXPECT_LT(At(static_cast<int>(centre.x), kHeight - 20).b, 0.2f) << "nothing under the notch";
}

}  // namespace
}  // namespace sdk::mediation
