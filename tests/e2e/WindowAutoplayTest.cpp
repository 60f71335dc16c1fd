// The autoplay bot in a real window (Xvfb in CI): it plays through the interstitials by tapping
// their close buttons, and the window's own events keep working meanwhile.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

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

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls `done` every 50 ms for up to `seconds`.
bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

}  // namespace

// The game itself, asked to close its window (SIGTERM reaches SDL as a quit request, as the
// window's close button does) while the bot plays: it stops at once and says so.
TEST(WindowAutoplay, TheGameClosesWhenAskedWhileTheBotPlays) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    testing_support::TempDirectory data;
    const std::filesystem::path out = data.path() / "out.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen(out.c_str(), "a", stderr);
        const std::string dir = data.path().string();
        execl(MORVANE, MORVANE, "--autoplay", "--fresh", "--data-dir", dir.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool played = WaitFor([&] { return ReadAll(out).find("[1/") != std::string::npos; }, 60);
    kill(child, SIGTERM);
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 10);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    const std::string text = ReadAll(out);
    if (text.find("running headless") != std::string::npos)
        GTEST_SKIP() << "no window could be opened";
    ASSERT_TRUE(played) << text;
    ASSERT_TRUE(ended) << "the game did not close when asked\n" << text;
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("autoplay: stopped after 1 of 51 levels: the window was closed"),
              std::string::npos)
        << text;
}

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
        host = std::make_unique<WindowHost>(
            session.world(), options, WindowHostSettings{.vsync = false, .maxFramesPerSecond = 0});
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
