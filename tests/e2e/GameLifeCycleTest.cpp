// The shipped game sent to the background and back, as a phone does, through the scripted input
// source: the level in progress waits where it was, and what is stored is on disk while it waits.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>

#include "engine/assets/StoredSettings.h"
#include "src/Puzzle/Mover.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/TempDirectory.h"

using namespace engine;
using e2e::Game;

namespace {

// The value under `key` as a second opening of the settings file sees it: only what was committed.
std::optional<int> CommittedSetting(const std::filesystem::path& dataDirectory,
                                    const std::string& key) {
    const std::string file = (dataDirectory / "settings.sqlite3").string();
    sqlite3* db = nullptr;
    std::optional<int> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &select,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(select) == SQLITE_ROW) value = sqlite3_column_int(select, 0);
        }
        sqlite3_finalize(select);
    }
    EXPECT_NE(db, nullptr) << "could not open " << file;
    sqlite3_close(db);
    return value;
}

TEST(GameLifeCycle, ALevelInProgressWaitsInTheBackgroundWithItsSettingsOnDiskAndGoesOnAfter) {
    testing_support::TempDirectory data;
    Game game(data.path());
    game.WaitForPlay();
    MorvanePuzzle::Level& level = game.level();
    const int levelIndex = game.manager().levelIndex();
    MorvanePuzzle::Mover& walker = *level.movers().front();
    game.DragPiece(0, 0, -7);  // level 1's gap: placed, and the walker sets off
    ASSERT_TRUE(level.morvanes().front()->isPlace());
    game.host.RunFrames(5);
    StoredSettings::SetInt("LifeCycleProbe", 7);
    ASSERT_EQ(CommittedSetting(data.path(), "LifeCycleProbe"), std::nullopt);

    game.input->SendAppEvent(AppEvent::WillEnterBackground);
    game.host.RunFrame();
    ASSERT_TRUE(game.session.world().paused());
    EXPECT_EQ(CommittedSetting(data.path(), "LifeCycleProbe"), 7);
    const Vec3 walkerHeld = walker.transform().position();
    game.host.RunFrames(120);
    EXPECT_EQ(walker.transform().position(), walkerHeld);

    game.input->SendAppEvent(AppEvent::DidEnterForeground);
    game.host.RunFrames(10);
    EXPECT_FALSE(game.session.world().paused());
    EXPECT_EQ(&game.level(), &level);
    EXPECT_EQ(game.manager().levelIndex(), levelIndex);
    EXPECT_EQ(game.manager().state(), e2e::State::Game);
    EXPECT_TRUE(level.morvanes().front()->isPlace());
    EXPECT_GT(glm::distance(walker.transform().position(), walkerHeld), 0.05f);
}

TEST(GameLifeCycle, APieceGlidingBackStopsWhereItIsWhileTheWindowIsAwayAndLandsAfter) {
    testing_support::TempDirectory data;
    Game game(data.path());
    game.WaitForPlay();
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    const Vec3 slot = piece.transform().position();
    game.DragPiece(0, -4, -7);  // does not fit: the piece glides back over 0.25 s
    game.input->SendAppEvent(AppEvent::Minimised);
    game.host.RunFrame();
    ASSERT_TRUE(game.session.world().paused());
    const Vec3 held = piece.transform().position();
    ASSERT_GT(glm::distance(held, slot), 0.05f);
    game.host.RunFrames(60);
    EXPECT_EQ(piece.transform().position(), held);

    game.input->SendAppEvent(AppEvent::Restored);
    game.host.RunFrames(20);
    EXPECT_LT(glm::distance(piece.transform().position(), slot), 1e-3f);
    EXPECT_FALSE(piece.isPlace());
}

}  // namespace
