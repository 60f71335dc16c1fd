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
#include "src/Kit/Sound/SoundManager.h"
#include "src/Puzzle/MorvanePreview.h"
#include "src/Puzzle/Mover.h"
#include "src/Puzzle/RetryButton.h"
#include "src/Puzzle/SoundButton.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/TempDirectory.h"

using namespace engine;
using e2e::Game;
using e2e::State;

namespace {

// Where a control of the canvas lies on the screen (pixels from the lower left), from the
// canvas's own layout: a screen-space canvas's world units are the screen's pixels.
Rect ControlArea(const SceneObject& control) {
    Vec3 corners[4];
    control.GetComponent<RectTransform>()->GetWorldCorners(corners);
    return Rect::FromMinMax({corners[0].x, corners[0].y}, {corners[2].x, corners[2].y});
}

Rect RetryButtonArea(World& world) {
    auto* button = world.FindObjectOfType<MorvanePuzzle::RetryButton>();
    EXPECT_NE(button, nullptr);
    return button ? ControlArea(button->sceneObject()) : Rect{};
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.min().x >= outer.min().x && inner.min().y >= outer.min().y &&
           inner.max().x <= outer.max().x && inner.max().y <= outer.max().y;
}

// No point in both (touching edges allowed).
bool Apart(const Rect& a, const Rect& b) {
    return a.max().x <= b.min().x || b.max().x <= a.min().x || a.max().y <= b.min().y ||
           b.max().y <= a.min().y;
}

std::string Describe(const Rect& r) {
    return Str(r.x, ",", r.y, " ", r.width, "x", r.height);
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
    ScreenInsets insets{};  // a notch's and a home bar's (none: a desktop window)
};

// Failures name the case, not its bytes.
void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

// The game at a window size (set before the scene is laid out), with ads that are always there,
// a close button that appears soon and no self-closing.
class AtWindowSize : public testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        Screen::SetSize(GetParam().width, GetParam().height);
        Screen::SetSafeInsets(GetParam().insets);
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
    EXPECT_TRUE(Apart(close, retry))
        << "close at " << Describe(close) << ", retry at " << Describe(retry);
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

// Phones: a notch and a home bar cover the screen's edges (in landscape the notch is at a side),
// and the density is a phone's (Screen's default: 3 pixels per dp at 1080 wide, 2 at 720).
class OnAPhone : public AtWindowSize {};

// What a thumb needs of a control, both ways (dp).
constexpr float kThumbDp = 48;

// Every control of the game and of the ads inside the safe area at thumb size, none over
// another; the level (board, goals, walkers and the pieces in their slots) on the screen inside
// the safe area, clear of the controls.
TEST_P(OnAPhone, EveryControlLiesInsideTheSafeAreaAtThumbSizeAndTheLevelClearOfThem) {
    Game game(data.path());
    game.WaitForPlay();
    game.host.RunFrames(2);  // framed for this screen
    World& world = game.session.world();
    const Rect safe = Screen::safeArea();
    const Vec2 screen{Screen::width(), Screen::height()};
    const float thumb = kThumbDp * Screen::density();
    auto* sound = world.FindObjectOfType<MorvanePuzzle::SoundButton>();
    ASSERT_NE(sound, nullptr);
    using sdk::mediation::BannerPosition;
    using sdk::mediation::MediationSdk;
    const struct {
        const char* name;
        Rect area;
    } controls[] = {
        {"retry", RetryButtonArea(world)},
        {"sound", ControlArea(sound->sceneObject())},
        {"ad close", MediationSdk::CloseButtonArea(screen)},
        {"bottom banner", MediationSdk::BannerArea(screen, BannerPosition::BottomCenter)},
        {"top banner", MediationSdk::BannerArea(screen, BannerPosition::TopCenter)}};
    for (const auto& control : controls) {
        SCOPED_TRACE(control.name);
        EXPECT_GE(control.area.width, thumb) << Describe(control.area);
        EXPECT_GE(control.area.height, thumb) << Describe(control.area);
        EXPECT_TRUE(Inside(control.area, safe))
            << Describe(control.area) << " in " << Describe(safe);
    }
    const Rect& retry = controls[0].area;
    const Rect& soundArea = controls[1].area;
    EXPECT_TRUE(Apart(retry, soundArea)) << Describe(retry) << " and " << Describe(soundArea);

    MorvanePuzzle::Level& level = game.level();
    const Bounds& box = level.contentBounds();
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? box.max().x : box.min().x, (i & 2) ? box.max().y : box.min().y,
                          (i & 4) ? box.max().z : box.min().z};
        const Vec2 point = Game::Screen(corner);
        EXPECT_TRUE(safe.Contains(point)) << "the level's corner at " << point.x << ", " << point.y
                                          << " lies outside the safe area " << Describe(safe);
    }
    std::vector<Vec3> parts;
    for (const auto& piece : level.morvanes()) {
        for (const auto& floor : piece->floors()) parts.push_back(floor->transform().position());
    }
    for (const auto& walker : level.movers()) parts.push_back(walker->transform().position());
    for (const auto& goal : level.goals()) parts.push_back(goal->transform().position());
    for (const Vec3 at : parts) {
        const Vec2 point = Game::Screen(at);
        for (const Rect& button : {retry, soundArea}) {
            EXPECT_FALSE(button.Contains(point)) << "a part of the level at " << point.x << ", "
                                                 << point.y << " under " << Describe(button);
        }
    }
}

// Pressed where they say they are, as a thumb would: the sound switch mutes, the retry button
// puts a placed piece back, and the interstitial that comes after the level is won closes.
TEST_P(OnAPhone, ATapOnEachControlWhereItLiesWorks) {
    Game game(data.path());
    game.WaitForPlay();
    World& world = game.session.world();
    auto* sound = world.FindObjectOfType<MorvanePuzzle::SoundButton>();
    ASSERT_NE(sound, nullptr);
    auto* mixer = world.FindObjectOfType<Harlune::SoundManager>();
    ASSERT_NE(mixer, nullptr);
    ASSERT_FALSE(mixer->Muted());
    game.input->Tap(2, ControlArea(sound->sceneObject()).center()).Wait(2);
    ASSERT_TRUE(game.RunUntil([&] { return game.input->idle(); }, 30));
    game.host.RunFrames(2);
    EXPECT_TRUE(mixer->Muted()) << "the sound switch was not hit";

    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    const Vec3 slot = piece.transform().position();
    MorvanePuzzle::Mover& walker = *game.level().movers().front();
    const Vec3 walkerStart = walker.transform().position();
    game.DragPiece(0, 0, -7);  // level 1's gap
    ASSERT_TRUE(piece.isPlace()) << "the piece was dragged onto the board";
    game.input->Tap(2, RetryButtonCentre(world)).Wait(2);
    ASSERT_TRUE(game.RunUntil([&] { return game.input->idle(); }, 30));
    game.host.RunFrames(20);
    EXPECT_FALSE(piece.isPlace()) << "the retry button was not hit";
    EXPECT_LT(glm::distance(piece.transform().position(), slot), 1e-3f);
    EXPECT_LT(glm::distance(walker.transform().position(), walkerStart), 1e-3f);

    auto& ads = world.System<sdk::mediation::MediationSdk>();
    game.DragPiece(0, 0, -7);  // wins level 1: the interstitial shows as level 2 comes in
    ASSERT_TRUE(game.RunUntil(
        [&] { return ads.isShowingInterstitial() && ads.closeCountdown() == 0; }, 60 * 20));
    const Vec2 screen{Screen::width(), Screen::height()};
    game.input->Tap(2, sdk::mediation::MediationSdk::CloseButtonArea(screen).center()).Wait(1);
    EXPECT_TRUE(game.RunUntil([&] { return !ads.isShowingInterstitial(); }, 10))
        << "the ad's close button was not hit";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, OnAPhone,
    testing::Values(WindowCase{"Portrait1080x1920", 1080, 1920, {.top = 96, .bottom = 63}},
                    WindowCase{"Portrait720x1280", 720, 1280, {.top = 64, .bottom = 42}},
                    WindowCase{
                        "Landscape1920x1080", 1920, 1080, {.bottom = 63, .left = 96, .right = 96}},
                    WindowCase{"Landscape1280x720", 1280, 720, {.bottom = 42, .left = 64}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
