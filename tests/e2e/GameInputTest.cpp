// What the player's pointer reaches in the shipped game: the retry button, and nothing of the
// game while an ad screen covers it. Played headless through scripted pointer input at the
// screen positions of the things pressed.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/ui/RectTransform.h"
#include "sdk/mediation/MediationSdk.h"
#include "src/Kit/Ads/HiddenCommand.h"
#include "src/Puzzle/MorvanePreview.h"
#include "src/Puzzle/Mover.h"
#include "src/Puzzle/RetryButton.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/TempDirectory.h"

using namespace engine;
using e2e::Game;
using e2e::State;

namespace {

// The retry button on the screen (pixels from the lower left), from the canvas's own layout.
Rect RetryButtonArea(World& world) {
    auto* button = world.FindObjectOfType<MorvanePuzzle::RetryButton>();
    EXPECT_NE(button, nullptr);
    if (!button) return {};
    Vec3 corners[4];
    button->sceneObject().GetComponent<RectTransform>()->GetWorldCorners(corners);
    return Rect::FromMinMax({corners[0].x, corners[0].y}, {corners[2].x, corners[2].y});
}

Vec2 RetryButtonCentre(World& world) {
    return RetryButtonArea(world).center();
}

struct RetryCase {
    const char* name;
    Vec2 slide;    // how far the finger moves between press and release (pixels)
    bool retries;  // a click puts the level back; a slide off the button does not
};

class RetryButtonPress : public testing::TestWithParam<RetryCase> {};

TEST_P(RetryButtonPress, AClickOnTheButtonPutsTheLevelBackAndASlideAwayDoesNot) {
    const RetryCase c = GetParam();
    testing_support::TempDirectory data;
    Game game(data.path());
    game.WaitForPlay();
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    const Vec3 slot = piece.transform().position();
    MorvanePuzzle::Mover& walker = *game.level().movers().front();
    const Vec3 walkerStart = walker.transform().position();
    game.DragPiece(0, 0, -7);  // level 1's gap: placed, and the walker sets off
    ASSERT_TRUE(piece.isPlace());
    game.host.RunFrames(10);
    ASSERT_GT(glm::distance(walker.transform().position(), walkerStart), 0.05f);

    const Vec2 button = RetryButtonCentre(game.session.world());
    game.input->Press(2, button).Wait(2).MoveTo(2, button + c.slide).Wait(2).Release(2);
    ASSERT_TRUE(game.RunUntil([&] { return game.input->idle(); }, 30));
    game.host.RunFrames(20);  // the glides back take 0.25 s

    auto* agent = walker.sceneObject().GetComponent<NavigationAgent>();
    if (c.retries) {
        EXPECT_FALSE(piece.isPlace());
        EXPECT_LT(glm::distance(piece.transform().position(), slot), 1e-3f);
        EXPECT_LT(glm::distance(walker.transform().position(), walkerStart), 1e-3f);
        EXPECT_FALSE(agent->enabled());
    } else {
        EXPECT_TRUE(piece.isPlace());
        EXPECT_GT(glm::distance(walker.transform().position(), walkerStart), 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RetryButtonPress,
                         testing::Values(RetryCase{"Tap", {0, 0}, true},
                                         RetryCase{"WobbleWithinTheButton", {3, -2}, true},
                                         RetryCase{"SlideOffTheButton", {-300, -300}, false}),
                         [](const auto& row) { return std::string(row.param.name); });

struct WindowCase {
    const char* name;
    int width, height;
};

// The game at a window size (set before the scene is laid out), with ads that are always there,
// a close button that appears soon and no self-closing.
class AtWindowSize : public testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        Screen::SetSize(GetParam().width, GetParam().height);
        std::filesystem::create_directories(data.path());
        std::ofstream(data.path() / sdk::mediation::LocalAdNetworkSettings::kOverrideFileName)
            << R"({"type": "LocalAdNetworkSettings", "fields": {"initializeSeconds": 0.2, "loadSecondsMin": 0.1,
                  "loadSecondsMax": 0.1, "fillRate": 1, "countdownSeconds": 1, "headlessCloseSeconds": 1000}})";
    }
    void TearDown() override { Screen::Reset(); }

    testing_support::TempDirectory data;
};

class AdCloseButton : public AtWindowSize {};

TEST_P(AdCloseButton, LiesOnTheScreenAndClearOfTheRetryButton) {
    Game game(data.path());
    game.host.RunFrames(2);  // laid out for this screen
    const Vec2 screen{Screen::width(), Screen::height()};
    const Rect close = sdk::mediation::MediationSdk::CloseButtonArea(screen);
    const Rect retry = RetryButtonArea(game.session.world());
    ASSERT_GT(retry.width, 0);
    const bool apart = close.max().x <= retry.min().x || retry.max().x <= close.min().x ||
                       close.max().y <= retry.min().y || retry.max().y <= close.min().y;
    EXPECT_TRUE(apart) << "close at " << close.x << "," << close.y << " " << close.width << "x"
                       << close.height << ", retry at " << retry.x << "," << retry.y << " "
                       << retry.width << "x" << retry.height;
    EXPECT_GE(close.min().x, 0);
    EXPECT_GE(close.min().y, 0);
    EXPECT_LE(close.max().x, screen.x);
    EXPECT_LE(close.max().y, screen.y);
}

// From the window's smallest size up: portrait, square and landscape, with the extremes of each.
INSTANTIATE_TEST_SUITE_P(
    Sizes, AdCloseButton,
    testing::Values(WindowCase{"SmallestWindow", 360, 360}, WindowCase{"NarrowPortrait", 360, 640},
                    WindowCase{"NarrowAndVeryTall", 360, 4000}, WindowCase{"Phone", 540, 960},
                    WindowCase{"TallPhone", 1080, 2340}, WindowCase{"LargePhone", 1440, 2560},
                    WindowCase{"WideTablet", 1440, 1080}, WindowCase{"Landscape", 960, 540},
                    WindowCase{"WideAndShort", 4000, 360}, WindowCase{"Huge", 4000, 4000}),
    [](const auto& row) { return std::string(row.param.name); });

class AdOverTheGame : public AtWindowSize {};

TEST_P(AdOverTheGame, NoPointerReachesTheGameWhileItIsUpAndItsCloseButtonGivesThePointerBack) {
    Game game(data.path());
    World& world = game.session.world();
    auto& ads = world.System<sdk::mediation::MediationSdk>();
    auto& pointers = world.System<PointerSystem>();
    game.WaitForPlay();
    game.DragPiece(0, 0, -7);  // wins level 1: the interstitial shows as level 2 comes in
    ASSERT_TRUE(game.RunUntil(
        [&] { return ads.isShowingInterstitial() && game.manager().state() == State::Game; },
        60 * 20));
    const Vec2 screen{Screen::width(), Screen::height()};

    // Under the ad: a drag of a piece, a tap on the retry button and the taps of the unlock's
    // pattern reach nothing.
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    const Vec3 slot = piece.transform().position();
    auto* unlock = world.FindObjectOfType<Harlune::HiddenCommand>();
    ASSERT_NE(unlock, nullptr);
    const std::string word = unlock->word();
    const Vec3 grab = piece.floors().front()->transform().position();
    game.input->Press(1, Game::Screen(grab))
        .MoveTo(1, Game::Screen(grab + Vec3(2, 0, 6)), 10)
        .Wait(5);
    game.host.RunFrames(6);
    EXPECT_TRUE(world.FindObjectsOfType<MorvanePuzzle::MorvanePreview>().empty())
        << "no preview was lent";
    EXPECT_TRUE(pointers.pointers().empty());
    game.input->Release(1).Tap(2, RetryButtonCentre(world)).Wait(1);
    for (const Vec2 at :
         {Vec2(screen.x / 6, screen.y * 5 / 6), Vec2(screen.x * 5 / 6, screen.y * 5 / 6)}) {
        game.input->Tap(3, at).Wait(1);
    }
    ASSERT_TRUE(game.RunUntil([&] { return game.input->idle(); }, 60));
    EXPECT_EQ(piece.transform().position(), slot);
    EXPECT_EQ(unlock->word(), word);

    // The close button closes the ad, and the game has its pointer back.
    ASSERT_TRUE(game.RunUntil([&] { return ads.closeCountdown() == 0; }, 120));
    game.input->Tap(2, sdk::mediation::MediationSdk::CloseButtonArea(screen).center()).Wait(1);
    ASSERT_TRUE(game.RunUntil([&] { return !ads.isShowingInterstitial(); }, 10))
        << "the close button was pressed";
    EXPECT_FALSE(pointers.covered());
    game.input->Press(1, Game::Screen(grab))
        .MoveTo(1, Game::Screen(grab + Vec3(2, 0, 6)), 10)
        .Wait(11);
    ASSERT_TRUE(game.RunUntil([&] { return game.input->idle(); }, 30));
    EXPECT_EQ(world.FindObjectsOfType<MorvanePuzzle::MorvanePreview>().size(), 1u);
    EXPECT_GT(glm::distance(piece.transform().position(), slot), 1.0f)
        << "the piece follows the finger again";
    game.input->Release(1);
    game.host.RunFrames(2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AdOverTheGame,
                         testing::Values(WindowCase{"NarrowPortrait", 360, 640},
                                         WindowCase{"Phone", 540, 960},
                                         WindowCase{"Landscape", 960, 540}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
