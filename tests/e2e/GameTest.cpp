// The shipped game, played headless through scripted pointer input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/game/AutoplayBot.h"
#include "app/game/GameSession.h"
#include "engine/assets/Resources.h"
#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "sdk/attribution/AttributionStore.h"
#include "src/Puzzle/Goal.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"
#include "src/Puzzle/MorvanePreview.h"
#include "src/Puzzle/Mover.h"
#include "src/Puzzle/PuzzleLayers.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/TempDirectory.h"

using namespace engine;
using e2e::Game;
using e2e::State;

// The shipped ad keys with a loop event token, as the data directory's override.
void WriteKeysWithLoopToken(const std::filesystem::path& dataDirectory) {
    std::ifstream in(std::filesystem::path(MORVANE_SOURCE_DIR) /
                     "assets/Resources/Harlune/AdKeys.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string keys = text.str();
    const std::string empty = "\"AttributionLevelLoopEventToken\": \"\"";
    ASSERT_NE(keys.find(empty), std::string::npos);
    keys.replace(keys.find(empty), empty.size(), "\"AttributionLevelLoopEventToken\": \"loop01\"");
    std::filesystem::create_directories(dataDirectory);
    std::ofstream(dataDirectory / "AdKeys.json") << keys;
}

TEST(Game, AutoplayCompletesEveryShippedLevelAndReportsTheLoopAtTheEndOfTheFirstPass) {
    testing_support::TempDirectory data;
    WriteKeysWithLoopToken(data.path());
    Game game(data.path());
    const auto levels = static_cast<std::size_t>(game.manager().LevelCount());
    ASSERT_GE(levels, 50u);
    game::AutoplayBot bot(game.session.world(), game.manager(), *game.input);
    const bool done = game.RunUntil(
        [&] { return !bot.Update() || bot.completed().size() == levels; }, 60 * 60 * 60);
    ASSERT_TRUE(bot.failure().empty()) << bot.failure();
    ASSERT_TRUE(done);
    for (const auto& record : bot.completed()) {
        EXPECT_LT(record.gameSeconds, 60.0) << record.name;
    }
    // The level end of the last template reports the loop (once), 3 s after it ended.
    game.RunUntil([&] { return game.manager().levelCompleteCount() == static_cast<int>(levels); },
                  600);
    // Round again from the first level, built anew: only the template in play is kept.
    EXPECT_EQ(game.level().sceneObject().name(), "Level01");
    std::vector<std::string> kept;
    for (const auto& root : game.session.world().templateStore().roots()) {
        if (!root->IsDestroyed() && root->GetComponent<MorvanePuzzle::Level>())
            kept.push_back(root->name());
    }
    EXPECT_EQ(kept, std::vector<std::string>{"Level01"});
    std::vector<std::string> events;
    for (const auto& record :
         sdk::attribution::AttributionStore(data.path() / "attribution.sqlite3").Read()) {
        if (record.kind == sdk::attribution::RecordKind::Event) events.push_back(record.eventToken);
    }
    ASSERT_EQ(std::count(events.begin(), events.end(), "loop01"), 1);
    const auto loop = std::find(events.begin(), events.end(), "loop01");
    EXPECT_EQ(std::count(events.begin(), loop, "lvend1"), static_cast<long>(levels));
}

TEST(Game, ProgressIsStoredAndASecondRunContinuesFromIt) {
    testing_support::TempDirectory data;
    {
        Game game(data.path());
        game::AutoplayBot bot(game.session.world(), game.manager(), *game.input);
        // Two levels won, and the third prepared (the slide-out stores the progress).
        ASSERT_TRUE(
            game.RunUntil([&] { return bot.Update() && game.manager().levelCompleteCount() == 2; },
                          60 * 60 * 10));
    }
    Game again(data.path(), false);
    again.WaitForPlay();
    EXPECT_EQ(again.manager().levelCompleteCount(), 2);
    EXPECT_EQ(again.manager().levelIndex(), 2);
    EXPECT_EQ(again.level().sceneObject().name(), "Level03");
    auto* label = again.session.world().FindObjectOfType<Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "关卡 3");
}

TEST(Game, AWinIsKeptWhenTheGameIsClosedDuringTheBanner) {
    testing_support::TempDirectory data;
    {
        Game game(data.path());
        game::AutoplayBot bot(game.session.world(), game.manager(), *game.input);
        ASSERT_TRUE(game.RunUntil(
            [&] { return bot.Update() && game.manager().state() == State::GameOver; }, 60 * 60));
        game.host.RunFrames(60);  // one of the banner's three seconds
        ASSERT_EQ(game.manager().state(), State::GameOver);
        ASSERT_EQ(game.manager().levelCompleteCount(), 0);
    }
    Game again(data.path(), false);
    again.WaitForPlay();
    EXPECT_EQ(again.level().sceneObject().name(), "Level02");
    EXPECT_EQ(again.manager().levelCompleteCount(), 1);
    auto* label = again.session.world().FindObjectOfType<Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "关卡 2");
}

TEST(Game, TheBotSaysInWordsWhyALevelWasNotWonInTime) {
    testing_support::TempDirectory data;
    Game game(data.path());
    game.WaitForPlay();
    // The goal is moved off the board, where no walker can reach it.
    game.level().goals().front()->transform().SetPosition({100, 0, 100});
    game::AutoplayBot bot(game.session.world(), game.manager(), *game.input);
    ASSERT_TRUE(game.RunUntil([&] { return !bot.Update(); }, 60 * 125));
    EXPECT_EQ(bot.failure(),
              "level 'Level01' was not won within 120 s of game time: 1 of 1 pieces placed; walker "
              "'Mover 0 (1,1)' "
              "finds no way to its goal");
}

TEST(Game, AutoplayEndsWhenNoLevelCanBeShown) {
    testing_support::TempDirectory data;
    Game game(data.path());
    // Without its root the level flow cannot prepare any level.
    game.session.world().Destroy(game.manager().transform().Find("Level Root")->sceneObject());
    game::AutoplayBot bot(game.session.world(), game.manager(), *game.input);
    LogCapture log;
    ASSERT_TRUE(game.RunUntil([&] { return !bot.Update(); }, 60 * 11));
    EXPECT_EQ(bot.failure(), "no level was shown within 10 s (the errors above say why)");
    EXPECT_GE(log.Count(LogLevel::Exception, "Manager on 'Puzzle Manager'"), 1);
}

TEST(Game, ADropThatDoesNotFitGlidesBackAndMovesNoWalker) {
    testing_support::TempDirectory data;
    Game game(data.path());
    game.WaitForPlay();
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    const Vec3 slot = piece.transform().position();
    MorvanePuzzle::Mover& walker = *game.level().movers().front();
    const Vec3 walkerStart = walker.transform().position();
    // Level 1: the island left of the gap starts at x = -5; a cell there does not fit.
    game.DragPiece(0, -4, -7);
    // Released this frame or the last; the glide back takes 0.25 s.
    game.host.RunFrames(16);
    EXPECT_LT(glm::distance(piece.transform().position(), slot), 1e-3f);
    EXPECT_FALSE(piece.isPlace());
    EXPECT_FALSE(walker.sceneObject().GetComponent<NavigationAgent>()->enabled());
    EXPECT_EQ(walker.transform().position(), walkerStart);
}

// The game sizes its tween and routine pools once; a level played through (a drop that does not
// fit and glides back, the drop that wins, the banner, the slides to the next level and the ad
// between them) stays within them.
TEST(Game, PlayingALevelThroughNeverGrowsTheDeclaredPools) {
    testing_support::TempDirectory data;
    Game game(data.path());
    World& world = game.session.world();
    game.WaitForPlay();
    const int frameGrowths = RoutineFrameUse().growths;
    game.DragPiece(0, -4, -7);
    game.host.RunFrames(16);
    game.DragPiece(0, 0, -7);
    ASSERT_TRUE(game.RunUntil([&] { return game.manager().state() == State::GameOver; }, 600));
    ASSERT_TRUE(game.RunUntil([&] { return game.manager().state() == State::Game; }, 600));
    EXPECT_GT(TweenUse(world).peak, 0u);
    EXPECT_GT(RoutineUse(world).peak, 0u);
    EXPECT_EQ(TweenUse(world).growths, 0);
    EXPECT_EQ(RoutineUse(world).growths, 0);
    EXPECT_EQ(RoutineFrameUse().growths, frameGrowths);
}

TEST(Game, LiftingAPlacedPieceSendsEveryWalkerBackAndIdlesIt) {
    testing_support::TempDirectory data;
    Game game(data.path());
    game.WaitForPlay();
    MorvanePuzzle::Mover& walker = *game.level().movers().front();
    const Vec3 walkerStart = walker.transform().position();
    game.DragPiece(0, 0, -7);  // the gap's middle cell: the bridge is complete
    ASSERT_TRUE(game.level().morvanes().front()->isPlace());
    auto* agent = walker.sceneObject().GetComponent<NavigationAgent>();
    EXPECT_TRUE(agent->enabled());
    game.host.RunFrames(10);  // walking
    ASSERT_GT(glm::distance(walker.transform().position(), walkerStart), 0.05f);
    // Press the placed piece again: every walker goes back to its start and waits.
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    game.input->Press(1, Game::Screen(piece.floors().front()->transform().position()));
    game.host.RunFrames(2);
    EXPECT_FALSE(agent->enabled());
    game.host.RunFrames(16);
    EXPECT_LT(glm::distance(walker.transform().position(), walkerStart), 1e-3f);
    game.input->Release(1);
    game.host.RunFrames(2);
}

TEST(Game, TwoWalkersOfOneCodeGoToTheFirstGoalOfThatCode) {
    testing_support::TempDirectory data;
    {
        // Start at the level with two walkers and two goals of code 0.
        StoredSettings::SetDataDirectory(data.path());
        StoredSettings::SetInt("PrototypeLevelIndex", 3);
        StoredSettings::Flush();
        StoredSettings::Close();
    }
    Game game(data.path(), false);
    game.WaitForPlay();
    ASSERT_EQ(game.level().sceneObject().name(), "Level04");
    ASSERT_EQ(game.level().movers().size(), 2u);
    game.DragPiece(0, -1, -6);
    const Vec3 firstGoal = game.level().goals().front()->transform().position();
    for (const auto& walker : game.level().movers()) {
        auto* agent = walker->sceneObject().GetComponent<NavigationAgent>();
        ASSERT_TRUE(agent->enabled()) << walker->sceneObject().name();
        EXPECT_LT(glm::distance(agent->destination(), firstGoal), 0.2f);
    }
}

struct BrokenLevelCase {
    const char* name;
    const char* file;          // the broken level's file, among the shipped ones
    std::int32_t storedIndex;  // where the player's progress stands: on the broken level
    const char* played;        // what the game shows instead
};

class BrokenLevel : public testing::TestWithParam<BrokenLevelCase> {};

// Levels are built when they are first played: a broken one is reported by name when the
// player reaches it, whether that is at the start or halfway, and the game goes on with the
// next one, one level fewer in the list.
TEST_P(BrokenLevel, IsReportedByNameWhenReachedAndTheGameGoesOnWithTheNext) {
    const BrokenLevelCase& c = GetParam();
    testing_support::TempDirectory data;
    testing_support::TempDirectory resources;
    const std::filesystem::path shipped = Resources::Root();
    std::filesystem::copy(shipped, resources.path(), std::filesystem::copy_options::recursive);
    std::ofstream(resources.path() / "Levels" / c.file) << "board:\n#0~a#\npiece:\n1,x\n";
    Resources::SetRoot(resources.path());
    {
        StoredSettings::SetDataDirectory(data.path());
        StoredSettings::SetInt("PrototypeLevelIndex", c.storedIndex);
        StoredSettings::Flush();
        StoredSettings::Close();
    }
    {
        LogCapture log;
        Game game(data.path(), false);
        game.WaitForPlay();
        EXPECT_EQ(log.Count(LogLevel::Error, Str(c.file, ":4: piece cell 'x' is neither 0 nor 1")),
                  1);
        EXPECT_EQ(game.manager().LevelCount(), 51);
        EXPECT_EQ(game.level().sceneObject().name(), c.played);
        EXPECT_FALSE(Resources::IsLoaded("Levels/Level40"))
            << "no level is built before it is played";
    }
    Resources::SetRoot(shipped);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenLevel,
                         testing::Values(BrokenLevelCase{"First", "Level00.level", 0, "Level01"},
                                         BrokenLevelCase{"Halfway", "Level20b.level", 20,
                                                         "Level21"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Game, TwoFingersDragTwoPiecesAtOnceEachWithItsOwnPreview) {
    testing_support::TempDirectory data;
    {
        StoredSettings::SetDataDirectory(data.path());
        StoredSettings::SetInt("PrototypeLevelIndex", 12);  // Level13: two gaps, two single cells
        StoredSettings::Flush();
        StoredSettings::Close();
    }
    Game game(data.path(), false);
    game.WaitForPlay();
    ASSERT_EQ(game.level().sceneObject().name(), "Level13");
    auto& pieces = game.level().morvanes();
    ASSERT_EQ(pieces.size(), 2u);
    const Vec3 a = pieces[0]->floors().front()->transform().position();
    const Vec3 b = pieces[1]->floors().front()->transform().position();
    // Both gaps are one column wide: x = -2 and x = 2 (world cells), the walker row z = -7.
    game.input->Press(1, Game::Screen(a)).Press(2, Game::Screen(b));
    game.input->MoveTo(1, Game::Screen({-1.5f, 0, -6.5f}), 20)
        .MoveTo(2, Game::Screen({2.5f, 0, -6.5f}), 20);
    game.host.RunFrames(12);
    EXPECT_EQ(game.session.world().FindObjectsOfType<MorvanePuzzle::MorvanePreview>().size(), 2u);
    ASSERT_TRUE(game.RunUntil([&] { return game.input->idle(); }, 60));
    game.input->Release(1).Release(2);
    game.host.RunFrames(3);
    EXPECT_TRUE(pieces[0]->isPlace());
    EXPECT_TRUE(pieces[1]->isPlace());
    EXPECT_EQ(pieces[0]->transform().position(), Vec3(-2, 0, -7));
    EXPECT_EQ(pieces[1]->transform().position(), Vec3(2, 0, -7));
    EXPECT_TRUE(game.session.world()
                    .FindObjectsOfType<MorvanePuzzle::MorvanePreview>()
                    .empty());  // back in the pool
    EXPECT_TRUE(game.RunUntil([&] { return game.manager().state() == State::GameOver; }, 600));
}

TEST(Game, EveryPreviewGoesBackAfterATapAndWhenTheLevelChangesUnderAHeldPiece) {
    testing_support::TempDirectory data;
    // No interstitial: it would end the hold before the level changes.
    std::ofstream(data.path() / "LocalAdNetwork.json")
        << R"({"type": "LocalAdNetworkSettings", "fields": {"seed": 1, "fillRate": 0.0}})";
    Game game(data.path());
    game.WaitForPlay();
    auto activePreviews = [&] {
        return game.session.world().FindObjectsOfType<MorvanePuzzle::MorvanePreview>().size();
    };
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    const Vec3 slot = piece.transform().position();
    game.input->Tap(1, Game::Screen(piece.floors().front()->transform().position()));
    game.host.RunFrames(3);
    EXPECT_EQ(activePreviews(), 0u) << "after a tap";
    EXPECT_EQ(piece.transform().position(), slot);

    // Win level 1, then pick its piece up again while the banner shows and hold it until the
    // next level is in.
    game.DragPiece(0, 0, -7);
    ASSERT_TRUE(game.RunUntil([&] { return game.manager().state() == State::GameOver; }, 600));
    game.input->Press(1, Game::Screen(piece.floors().front()->transform().position()))
        .MoveTo(1, Game::Screen({0.5f, 0, -9.5f}), 10);
    game.host.RunFrames(12);
    ASSERT_EQ(activePreviews(), 1u);
    ASSERT_TRUE(game.RunUntil([&] { return game.level().sceneObject().name() == "Level02"; }, 600));
    game.WaitForPlay();
    EXPECT_EQ(activePreviews(), 0u) << "with the finger still down";
    game.input->Release(1);
    game.host.RunFrames(2);
    // The next hold takes exactly one.
    MorvanePuzzle::Morvane& next = *game.level().morvanes().front();
    game.input->Press(1, Game::Screen(next.floors().front()->transform().position()))
        .MoveTo(1, Game::Screen({0.5f, 0, -9.5f}), 10);
    game.host.RunFrames(12);
    EXPECT_EQ(activePreviews(), 1u);
    game.input->Release(1);
    game.host.RunFrames(2);
    EXPECT_EQ(activePreviews(), 0u);
}

namespace {

bool InsideQuad(Vec2 point, const std::array<Vec2, 4>& quad) {
    int sign = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec2 a = quad[i], b = quad[(i + 1) % 4];
        const float cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

// The screen quad of the one-unit cell square centred on `centre`, flat.
std::array<Vec2, 4> CellOnScreen(Vec3 centre) {
    return {Game::Screen(centre + Vec3(-0.5f, 0, -0.5f)),
            Game::Screen(centre + Vec3(0.5f, 0, -0.5f)), Game::Screen(centre + Vec3(0.5f, 0, 0.5f)),
            Game::Screen(centre + Vec3(-0.5f, 0, 0.5f))};
}

}  // namespace

// Level 5 is won only by the bent piece joining the islands. The finger takes it by a cell and
// goes to a point inside the gap cell as it is drawn, near that cell's edge: the held piece, the
// preview and the landing must all be at the cell the player sees under the finger.
TEST(Game, APieceLandsOnTheDrawnCellUnderTheFingerWhereItIsDrawnAndPreviewed) {
    testing_support::TempDirectory data;
    {
        StoredSettings::SetDataDirectory(data.path());
        StoredSettings::SetInt("PrototypeLevelIndex", 14);
        StoredSettings::Flush();
        StoredSettings::Close();
    }
    Game game(data.path(), false);
    game.WaitForPlay();
    ASSERT_EQ(game.level().sceneObject().name(), "Level15");
    MorvanePuzzle::Morvane& bent = *game.level().morvanes().at(1);
    MorvanePuzzle::Floor& grabbed = *bent.floors().front();  // the cell of the upper row
    RaycastHit ground;                                       // world cell (0, -6) is a gap
    ASSERT_TRUE(Physics::Raycast({{0.5f, 1, -5.5f}, {0, -1, 0}}, ground, 2,
                                 Layers::Mask({MorvanePuzzle::PuzzleLayers::kArea})));
    Transform* gaps = game.level().transform().Find("Board/Gaps");  // how the gaps are drawn
    ASSERT_NE(gaps, nullptr);
    const float drawnTop = gaps->sceneObject().GetComponent<Renderer>()->bounds().max().y;
    const Vec2 finger = Game::Screen({0.5f, drawnTop, -6 + 0.2f});

    game.input->Press(1, Game::Screen(grabbed.transform().position())).MoveTo(1, finger, 12);
    game.host.RunFrames(16);
    EXPECT_LT(glm::distance(Game::Screen(grabbed.transform().position()), finger), 1.5f)
        << "drawn under the finger";
    auto previews = game.session.world().FindObjectsOfType<MorvanePuzzle::MorvanePreview>();
    ASSERT_EQ(previews.size(), 1u);
    const auto& cell = previews.front()->activeSprites().front();
    EXPECT_TRUE(cell->enabled()) << "it fits there";
    EXPECT_TRUE(InsideQuad(finger, CellOnScreen(cell->transform().position())))
        << "previewed under the finger";

    game.input->Release(1);
    game.host.RunFrames(3);
    ASSERT_TRUE(bent.isPlace());
    const Vec3 landed = grabbed.transform().position();
    EXPECT_EQ(std::floor(landed.x), 0.f);
    EXPECT_EQ(std::floor(landed.z), -6.f);
    EXPECT_TRUE(game.RunUntil([&] { return game.manager().state() == State::GameOver; }, 900))
        << "the path is open";
}
