// The inspector over the shipped game, as a designer uses it: F2, then taps at the positions it
// reports, through the scripted input of a headless run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/inspector/Inspector.h"
#include "src/Puzzle/Mover.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/TempDirectory.h"

using namespace engine;
using e2e::Game;

namespace {

// Level 1 with its piece dropped into the gap: the walker sets off.
struct WalkingGame {
    WalkingGame() : game(data.path()) {
        game.WaitForPlay();
        game.DragPiece(0, 0, -7);
    }
    [[nodiscard]] Vec3 walker() { return game.level().movers().front()->transform().position(); }
    [[nodiscard]] double time() { return game.session.world().time().time; }

    testing_support::TempDirectory data;
    Game game;
};

// The walker's position at each moment of play over `frames` frames, as nothing holds it.
std::vector<std::pair<double, Vec3>> WalkerThroughPlay(int frames) {
    WalkingGame played;
    std::vector<std::pair<double, Vec3>> track;
    for (int i = 0; i < frames; ++i) {
        played.game.host.RunFrame();
        track.emplace_back(played.time(), played.walker());
    }
    return track;
}

class GameInspector : public testing::Test {
protected:
    // One game at a time: the reference run, when there is one, comes first.
    void Start() {
        walking = std::make_unique<WalkingGame>();
        (void)inspector();
    }
    Inspector& inspector() { return played().game.session.world().System<Inspector>(); }
    void Finish() {
        ASSERT_TRUE(played().game.RunUntil([&] { return played().game.input->idle(); }, 30));
        played().game.host.RunFrames(2);
    }
    void PressKey(Key key) {
        played().game.input->KeyDown(key).Wait(1).KeyUp(key);
        Finish();
    }
    // A finger's tap on what the inspector shows under `key`.
    void Tap(const std::string& key) {
        const auto area = inspector().FindShown(key);
        ASSERT_TRUE(area) << "the inspector shows no '" << key << "'";
        played().game.input->Tap(0, area->center());
        Finish();
    }
    [[nodiscard]] bool held() { return played().game.session.world().paused(); }
    WalkingGame& played() { return *walking; }

    std::unique_ptr<WalkingGame> walking;
};

TEST_F(GameInspector, PauseHoldsTheWalkerStepMovesItOneFrameOfPlayAndResumeLetsItGo) {
    const auto track = WalkerThroughPlay(120);
    Start();
    PressKey(Inspector::kToggleKey);
    ASSERT_TRUE(inspector().isOpen());
    Tap("Pause");
    ASSERT_TRUE(held());
    const Vec3 heldAt = played().walker();
    const double heldTime = played().time();
    played().game.host.RunFrames(90);
    EXPECT_EQ(played().walker(), heldAt);
    EXPECT_EQ(played().time(), heldTime);

    // The window going away and coming back does not let go of the designer's hold.
    played()
        .game.input->SendAppEvent(AppEvent::FocusLost)
        .Wait(2)
        .SendAppEvent(AppEvent::FocusGained);
    Finish();
    EXPECT_TRUE(held());
    EXPECT_EQ(played().walker(), heldAt);

    Tap("Step (F3)");
    EXPECT_TRUE(held()) << "one frame, then it holds again";
    const Vec3 stepped = played().walker();
    // Exactly where the walker stands one frame of play later, when nothing holds it.
    const auto at = [&](double time) {
        for (const auto& [when, where] : track) {
            if (when == time) return where;
        }
        ADD_FAILURE() << "no frame of play ends at " << time << " s";
        return Vec3{};
    };
    EXPECT_GT(played().time(), heldTime);
    EXPECT_EQ(at(heldTime), heldAt);
    EXPECT_EQ(at(played().time()), stepped);
    EXPECT_GT(glm::distance(stepped, heldAt), 0.f);
    PressKey(Inspector::kStepKey);
    EXPECT_EQ(at(played().time()), played().walker()) << "F3 steps too";
    const Vec3 steppedTwice = played().walker();

    Tap("Resume");
    EXPECT_FALSE(held());
    played().game.host.RunFrames(10);
    EXPECT_GT(glm::distance(played().walker(), steppedTwice), 0.05f);
}

TEST_F(GameInspector, ClosingItLetsGoOfTheGameItHeld) {
    Start();
    PressKey(Inspector::kToggleKey);
    Tap("Pause");
    ASSERT_TRUE(held());
    const Vec3 heldAt = played().walker();
    PressKey(Inspector::kToggleKey);
    EXPECT_FALSE(inspector().isOpen());
    EXPECT_FALSE(held());
    played().game.host.RunFrames(10);
    EXPECT_GT(glm::distance(played().walker(), heldAt), 0.05f);
}

}  // namespace
