// The feedback the shipped game gives the player, played headless through scripted pointer input
// at the screen positions of the things touched: a button's face sinks and springs back (and the
// click still works), and haptic patterns play on a placed piece and on the level's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "sdk/haptics/HapticsLibrary.h"
#include "src/Kit/UI/ButtonPressAnimation.h"
#include "src/Puzzle/RetryButton.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

// Drives the running game with scripted presses and drags, then reads the outcome from scene state
// and from the haptics system's list of calls. Each test builds its own game on its own temporary
// directory, so placed pieces and recorded calls do not carry over. Frames are run after each
// press or release, since both the input and the animations advance with them.
TEST(GameFeedback, TheRetryButtonsFaceSinksWhilePressedAndTheClickStillPutsTheLevelBack) {
    testing_support::TempDirectory data;
    e2e::Game game(data.path());
    game.WaitForPlay();
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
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
    const Vec2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    // Read before the press, because the sink is measured against it: from a rest of 0 the face
    // must get below -4.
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

// Finds the buttons by their animation component instead of by name, so a newly added animated
// button is exercised too and then fails the list at the end until it is named there.
TEST(GameFeedback, EveryOnScreenButtonsFaceSinksWhilePressedAndSpringsBack) {
    testing_support::TempDirectory data;
    e2e::Game game(data.path());
    game.WaitForPlay();
    World& world = game.session.world();
    std::vector<std::string> pressed;
    for (auto* animation : world.FindObjectsOfType<Harlune::UI::ButtonPressAnimation>()) {
        SceneObject& button = animation->sceneObject();
        Transform* face = button.transform().Find("Face");
        ASSERT_NE(face, nullptr) << button.name();
        RectTransform& faceRect = *face->sceneObject().GetComponent<RectTransform>();
        Vec3 corners[4];
        button.GetComponent<RectTransform>()->GetWorldCorners(corners);
        const Vec2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
        game.input->Press(3, centre);
        game.host.RunFrames(6);
        EXPECT_LT(faceRect.anchoredPosition().y, -4.f) << button.name();
        // Pointer 3 is used again for the next button, so it has to be lifted, and the face given
        // time to settle, before the loop goes on.
        game.input->Release(3);
        game.host.RunFrames(20);
        EXPECT_FLOAT_EQ(faceRect.anchoredPosition().y, 0.f) << button.name();
        pressed.push_back(button.name());
    }
    // Sorted so that the order in which the world returns the components does not matter. The
    // comparison also catches a loop that pressed nothing, and a duplicate button, which would add
    // a third entry.
    std::sort(pressed.begin(), pressed.end());
    EXPECT_EQ(pressed, (std::vector<std::string>{"Retry Button", "Sound Button"}));
}

// The list of calls grows over the test, so its size is checked at each stage: 0 after the failed
// drop, 1 after the placement, 2 at the level's end.
TEST(GameFeedback, APlacedPieceAndTheLevelsEndPlayTheirHapticPatterns) {
    using sdk::haptics::HapticType;
    testing_support::TempDirectory data;
    e2e::Game game(data.path());
    game.WaitForPlay();
    auto& haptics = game.session.world().System<sdk::haptics::HapticsLibrary>();
    game.DragPiece(0, 3, 3);  // off the board: it glides back, no feedback
    game.host.RunFrames(20);
    EXPECT_TRUE(haptics.calls().empty());

    game.DragPiece(0, 0, -7);  // level 1's gap
    // Stops the test if the size is wrong, since the next line indexes the first entry.
    ASSERT_EQ(haptics.calls().size(), 1u);
    EXPECT_EQ(haptics.calls()[0].type, HapticType::MediumImpact);
    ASSERT_TRUE(
        game.RunUntil([&] { return game.manager().state() == e2e::State::GameOver; }, 1200));
    ASSERT_EQ(haptics.calls().size(), 2u);
    EXPECT_EQ(haptics.calls()[1].type, HapticType::Success);
    // Holds as long as no frame runs between RunUntil returning and this comparison; one more
    // would move frameCount past the recorded frame.
    EXPECT_EQ(haptics.calls()[1].frame, game.session.world().time().frameCount)
        << "in the frame the level ends";
}

}  // namespace
