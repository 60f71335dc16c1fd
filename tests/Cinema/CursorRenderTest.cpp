// The capture cursor's hand in real pixels, over the game's canvases and over the ad stand-in's
// full-screen interstitial (run under Xvfb; skipped where no display exists).
#include <gtest/gtest.h>

#include "engine/assets/StoredSettings.h"
#include "engine/core/Errors.h"
#include "engine/input/Camera.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "sdk/mediation/MediationSdk.h"
#include "tests/Cinema/CursorFixture.h"
#include "tests/support/HiddenGlWindow.h"
#include "tests/support/TempDirectory.h"

namespace cinema_test {
namespace {

constexpr int kWidth = 360, kHeight = 640;
constexpr const char* kUnit = "0011223344556677";

// Extends the cursor fixture with a window, a camera and pixel reading, so that tests judge the
// drawn picture instead of the objects' state.
class CursorRender : public CursorFixture {
protected:
    void SetUp() override {
        CursorFixture::SetUp();
        engine::StoredSettings::SetDataDirectory(directory.path());
        engine::Screen::SetSize(kWidth, kHeight);
        if (auto why = testing_support::DrawInHiddenGlWindow(world, "cursor render test", kWidth,
                                                             kHeight)) {
            // Skipping in SetUp keeps the test body from running, but TearDown still runs, so it
            // has to cope with a half-finished set-up.
            GTEST_SKIP() << *why;
        }
        // The game is plain red, with no green or blue. A white hand is therefore recognised by
        // its green and blue channels, since red is high in both.
        world.CreateObject("Camera").AddComponent<engine::Camera>().SetClearColor({1, 0, 0, 1});
        // The offset in Palm holds at this scale only.
        settings->scale = 1;
    }
    void TearDown() override {
        // The world shuts down while the temporary directory is still the data directory; only
        // then is the setting cleared.
        CursorFixture::TearDown();
        engine::StoredSettings::SetDataDirectory({});
    }
    engine::Color At(Vec2 point) {
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(world.System<engine::RenderSystem>().ReadPixels(rgba, width, height));
        const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
        // A picture of another size or a point outside it gives a default colour instead of an
        // index past the buffer.
        if (width != kWidth || height != kHeight || x < 0 || y < 0 || x >= width || y >= height)
            return {};
        // Points count y from the bottom while the buffer starts with the top row, so the row is
        // flipped. For {136, 318} the row is 640 - 1 - 318 = 321 and the byte index (321 * 360 +
        // 136) * 4 = 462784.
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(height - 1 - y) * kWidth +
                                       static_cast<std::size_t>(x)) *
                                      4];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    }
    // A point on the hand's palm, from where the fingertip (the pivot) is: the pictures put the
    // palm 16 pixels right of and 82 below the tip at scale 1.
    static Vec2 Palm(Vec2 tip) { return tip + Vec2{16, -82}; }

    testing_support::TempDirectory directory;
};

TEST_F(CursorRender, TheHandIsDrawnAtThePointerOverTheGame) {
    MakeCursor();
    const Vec2 pointer{120, 400};
    script->MoveTo(engine::kMousePointerId, pointer);
    Frames(3);
    // The palm of a hand at {120, 400} is sampled at {136, 318}.
    const engine::Color palm = At(Palm(pointer));
    EXPECT_GT(palm.g, 0.9f) << "white hand over the red game";
    EXPECT_GT(palm.b, 0.9f);
    EXPECT_LT(At({300, 100}).g, 0.1f) << "the game elsewhere";

    script->Press(engine::kMousePointerId, pointer);
    Frames(2);
    const engine::Color pressed = At(Palm(pointer));
    EXPECT_LT(pressed.r, 0.9f) << "the pressed hand's cooler tint";
    EXPECT_GT(pressed.b, 0.9f);
}

TEST_F(CursorRender, TheHandIsDrawnOverAnInterstitial) {
    auto& ads = world.System<sdk::mediation::MediationSdk>();
    sdk::mediation::NetworkSettings network;
    // No waiting times and a fill rate of 1 leave nothing to chance, so the ad can be ready after
    // a few frames.
    network.initializeSeconds = 0;
    network.loadSecondsMin = network.loadSecondsMax = 0;
    network.fillRate = 1;
    ads.Configure(network);
    ads.SetSdkKey("render-test-key-0000");
    ads.Initialize();
    ads.LoadInterstitial(kUnit);
    Frames(3);
    ASSERT_TRUE(ads.IsInterstitialReady(kUnit));
    ads.ShowInterstitial(kUnit);
    MakeCursor();
    const Vec2 pointer{200, 300};
    script->MoveTo(engine::kMousePointerId, pointer);
    Frames(5);
    ASSERT_TRUE(ads.isShowingInterstitial());
    // The bare game has red 1 here, so a low red value can only come from something drawn over it.
    EXPECT_LT(At({20, 20}).r, 0.3f) << "the interstitial covers the game";
    const engine::Color palm = At(Palm(pointer));
    EXPECT_GT(palm.r, 0.9f) << "and the hand is drawn over it";
    EXPECT_GT(palm.g, 0.9f);
    EXPECT_GT(palm.b, 0.9f);
    world.System<engine::RenderSystem>().SaveScreenshot(testing::TempDir() +
                                                        "cursor-over-interstitial.png");
}

}  // namespace
}  // namespace cinema_test
