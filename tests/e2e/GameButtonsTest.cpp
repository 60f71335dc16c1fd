// The shipped game's on-screen buttons give press feedback: pressed at their screen position
// through scripted pointer input, their face sinks and springs back, and the click still works.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "src/Kit/UI/ButtonPressAnimation.h"
#include "src/Puzzle/RetryButton.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

// Starts the whole game on a temporary data directory, places a piece, then holds and releases the
// retry button. Two readings carry the result: the y of the face's anchored position and the
// piece's placed state. Scripted input takes effect as frames run, so frames follow both the press
// and the release before anything is checked.
TEST(GameButtons, TheRetryButtonsFaceSinksWhilePressedAndTheClickStillPutsTheLevelBack) {
    testing_support::TempDirectory data;
    e2e::Game game(data.path());
    game.WaitForPlay();
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    // A placed piece is the precondition: isPlace turning false at the end is what shows that the
    // click arrived.
    game.DragPiece(0, 0, -7);  // level 1's gap
    ASSERT_TRUE(piece.isPlace());

    World& world = game.session.world();
    auto* button = world.FindObjectOfType<MorvanePuzzle::RetryButton>();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->sceneObject().GetComponent<Harlune::UI::ButtonPressAnimation>(), nullptr);
    Transform* face = button->transform().Find("Face");
    ASSERT_NE(face, nullptr);
    RectTransform& faceRect = *face->sceneObject().GetComponent<RectTransform>();
    Vec3 corners[4];
    button->sceneObject().GetComponent<RectTransform>()->GetWorldCorners(corners);
    // Corners 0 and 2 are diagonal opposites, so their midpoint is the centre: x from 100 to 300
    // gives 200.
    const Vec2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    const float rest = faceRect.anchoredPosition().y;

    game.input->Press(2, centre);
    game.host.RunFrames(6);
    EXPECT_LT(faceRect.anchoredPosition().y, rest - 4) << "the face sinks while the finger is down";
    EXPECT_TRUE(piece.isPlace()) << "nothing happens before the release";

    game.input->Release(2);
    game.host.RunFrames(20);
    EXPECT_FLOAT_EQ(faceRect.anchoredPosition().y, 0.f) << "and springs back after the release";
    EXPECT_FALSE(piece.isPlace()) << "the click still reached the retry button";
}

}  // namespace
