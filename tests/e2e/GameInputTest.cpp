// What the player's pointer reaches in the shipped game: the retry button, and nothing of the
// game while an ad screen covers it. Played headless through scripted pointer input at the
// screen positions of the things pressed.
#include <gtest/gtest.h>

#include "engine/navigation/NavigationAgent.h"
#include "engine/ui/RectTransform.h"
#include "src/Puzzle/Mover.h"
#include "src/Puzzle/RetryButton.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/TempDirectory.h"

using namespace engine;
using e2e::Game;
using e2e::State;

namespace {

// The centre of the retry button on the screen, from the canvas's own layout.
Vec2 RetryButtonCentre(World& world) {
    auto* button = world.FindObjectOfType<MorvanePuzzle::RetryButton>();
    EXPECT_NE(button, nullptr);
    if (!button) return {0, 0};
    Vec3 corners[4];
    button->sceneObject().GetComponent<RectTransform>()->GetWorldCorners(corners);
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

struct RetryCase {
    const char* name;
    Vec2 slide;     // how far the finger moves between press and release (pixels)
    bool retries;   // a click puts the level back; a slide off the button does not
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

}  // namespace
