// The autoplay bot in a real window (Xvfb in CI): it plays through the interstitials by tapping
// their close buttons, and the window's own events keep working meanwhile.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>

#include "app/game/AutoplayBot.h"
#include "app/game/GameSession.h"
#include "engine/core/Errors.h"
#include "engine/host/WindowHost.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/render/GlRenderBackend.h"
#include "sdk/mediation/MediationSdk.h"
#include "src/Puzzle/Manager.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

void PushKey(SDL_Keycode key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = key;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

}  // namespace

TEST(WindowAutoplay, TheBotClosesTheInterstitialsAsAPlayerWouldAndTheWindowKeepsItsEvents) {
    testing_support::TempDirectory data;
    // An ad at every level end, whose close button shows after half a second.
    std::ofstream(data.path() / sdk::mediation::LocalAdNetworkSettings::kOverrideFileName)
        << R"({"type": "LocalAdNetworkSettings", "fields": {"initializeSeconds": 0.2, "loadSecondsMin": 0.1,
              "loadSecondsMax": 0.1, "fillRate": 1, "countdownSeconds": 0.5}})";
    HostOptions options;
    options.dataDirectory = data.path().string();
    options.fresh = true;
    options.seed = 1;
    game::GameSession session(options);
    std::unique_ptr<WindowHost> host;
    try {
        host = std::make_unique<WindowHost>(session.world(), options,
                                            WindowHostSettings{.vsync = false, .maxFramesPerSecond = 0});
    } catch (const InvalidOperationError& error) {
        GTEST_SKIP() << "no display: " << error.what();
    }
    World& world = session.world();
    auto& ads = world.System<sdk::mediation::MediationSdk>();
    game::AutoplayBot bot(world, session.manager(), host->UseScriptedPointers());
    SDL_Window* window = SDL_GetWindowFromID(host->backend().windowId());
    ASSERT_NE(window, nullptr);

    int adsShown = 0;
    bool wasShowing = false;
    bool keySeen = false;
    bool resized = false;
    for (int frame = 0; frame < 60 * 120 && bot.completed().size() < 2; ++frame) {
        host->RunFrame();
        ASSERT_TRUE(bot.Update()) << bot.failure();
        adsShown += !wasShowing && ads.isShowingInterstitial();
        wasShowing = ads.isShowingInterstitial();
        keySeen = keySeen || world.System<InputSystem>().KeyDown(Key::F1);
        if (frame == 30) {
            PushKey(SDLK_F1, true);
            PushKey(SDLK_F1, false);
        }
        if (frame == 60) SDL_SetWindowSize(window, 600, 700);
        resized = resized || (Screen::width() == 600 && Screen::height() == 700);
    }
    // With a display nothing but its close button closes an interstitial.
    ASSERT_EQ(bot.completed().size(), 2u) << "the bot played on past the interstitial";
    EXPECT_GE(adsShown, 1);
    EXPECT_FALSE(ads.isShowingInterstitial());
    EXPECT_TRUE(keySeen) << "the keyboard is still read (F1 shows the frame statistics)";
    EXPECT_TRUE(resized) << "the screen follows the window's size";

    // The window cannot be made smaller than the game's layout is made for.
    SDL_SetWindowSize(window, 200, 150);
    for (int i = 0; i < 5; ++i) host->RunFrame();
    EXPECT_GE(Screen::width(), 360);
    EXPECT_GE(Screen::height(), 360);

    // Closing the window is seen while the bot plays.
    EXPECT_FALSE(host->quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    host->RunFrame();
    EXPECT_TRUE(host->quitRequested());
    host->Shutdown();
    host.reset();
    Screen::Reset();
}
