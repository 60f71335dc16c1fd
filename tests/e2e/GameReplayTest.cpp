// A game run recorded while the bot plays, headless, then replayed into a fresh game: the same
// frames, the same level results and, at the end, every object in the same pose.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game/AutoplayBot.h"
#include "app/game/GameSession.h"
#include "app/game/LevelResults.h"
#include "app/game/RunRecording.h"
#include "engine/assets/StoredSettings.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "src/Puzzle/Manager.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

// Every object's path and world pose, depth first.
struct Pose {
    std::string path;
    bool active;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    // Equality is memberwise with no tolerance added here, so a replay that drifts even slightly
    // in position or rotation counts as different.
    friend bool operator==(const Pose&, const Pose&) = default;
};

// Appends the object before its children and hands its own path down as their prefix: a root "A"
// with a child "B" gives "/A", then "/A/B". Siblings with equal names share a path, so entries are
// told apart by their place in the list, not by path.
void Collect(const SceneObject& object, const std::string& parent, std::vector<Pose>& out) {
    const std::string path = parent + "/" + object.name();
    const Transform& t = object.transform();
    // The scale is the local one, so a change of scale on a parent shows in the parent's own entry
    // and not again in each child's.
    out.push_back({path, object.activeInHierarchy(), t.position(), t.rotation(), t.localScale()});
    for (const auto& child : object.children()) Collect(*child, path, out);
}

std::vector<Pose> Poses(World& world) {
    std::vector<Pose> out;
    // The order of the scenes is fixed, because the test compares two lists index by index.
    for (Scene* scene : {&world.activeScene(), &world.persistentScene()}) {
        for (const auto& root : scene->roots()) Collect(*root, "", out);
    }
    return out;
}

// Both tests record into and replay from one temporary directory. GoogleTest builds a new fixture
// for each test, so neither progress nor recording passes from one test to the other.
class GameReplay : public testing::Test {
protected:
    HostOptions Options() const {
        HostOptions o;
        o.headless = true;
        o.dataDirectory = (directory.path() / "data").string();
        return o;
    }
    // The bot plays `levels` levels from where the stored progress stands, recorded.
    std::vector<Pose> PlayRecorded(int levels, std::vector<std::string>& results) {
        // `fresh` stays unset, so the run picks up whatever progress the data directory holds.
        HostOptions options = Options();
        options.recordInputPath = recording.string();
        options.seed = 7;
        game::GameSession session(options);
        HeadlessHost host(session.world(), options);
        game::RunRecording run(session, options);
        auto source = std::make_unique<ScriptedInputSource>();
        // The reference is taken before the move: ownership passes to the input system, while the
        // bot goes on writing its pointer input into the same object.
        ScriptedInputSource& input = *source;
        session.world().System<InputSystem>().SetSource(std::move(source));
        game::AutoplayBot bot(session.world(), session.manager(), input);
        // The predicate also drives the bot. It ends the run when the bot stops by itself as well
        // as when enough levels are completed, so `done` alone doesn't prove success and the
        // failure text is checked too.
        const bool done = host.RunUntil(
            [&] {
                return !bot.Update() || bot.completed().size() == static_cast<std::size_t>(levels);
            },
            60 * 60);
        EXPECT_TRUE(done && bot.failure().empty()) << bot.failure();
        results = session.world().System<game::LevelResults>().Lines();
        run.Finish();
        return Poses(session.world());
    }
    std::vector<Pose> Replay(int& exitCode, std::vector<std::string>& results) {
        HostOptions options = Options();
        options.replayPath = recording.string();
        // Built before the session, since session and host take their options from the replay and
        // not from the local `options`.
        game::Replay replay(options);
        game::GameSession session(replay.options());
        HeadlessHost host(session.world(), replay.options());
        exitCode = replay.Play(
            session, {.install =
                          [&](auto source) {
                              session.world().System<InputSystem>().SetSource(std::move(source));
                          },
                      .runFrame =
                          [&](float delta) {
                              host.RunFrame(delta);
                              return true;
                          },
                      .followScreen = true});
        results = session.world().System<game::LevelResults>().Lines();
        return Poses(session.world());
    }

    // Must stay declared above `recording`, whose initialiser reads this directory's path; members
    // are initialised in order of declaration.
    testing_support::TempDirectory directory;
    std::filesystem::path recording = directory.path() / "run.rec";
};

TEST_F(GameReplay, ABotRunReplaysPoseForPoseFromTheRecordedProgress) {
    // Some progress first, so the recording has to carry it: the run plays the second level.
    {
        HostOptions options = Options();
        options.fresh = true;
        game::GameSession session(options);
        session.world().RunFrame(1.f / 60);
        // The index counts from zero: 1 is the second level, which the results line below calls
        // "level 2 Level02".
        StoredSettings::SetInt("PrototypeLevelIndex", 1);
        StoredSettings::SetInt("PrototypeLevelCompleteCount", 1);
    }
    std::vector<std::string> recordedResults;
    const std::vector<Pose> recorded = PlayRecorded(1, recordedResults);
    ASSERT_EQ(recordedResults.size(), 1u);
    // `rfind` with position 0 can only match at the very start, so this is a prefix test that
    // leaves the frame number open.
    EXPECT_EQ(recordedResults[0].rfind("level 2 Level02 complete at frame ", 0), 0u)
        << recordedResults[0];

    // The player goes on meanwhile: the replay starts from the recorded progress, not this.
    StoredSettings::SetDataDirectory(directory.path() / "data");
    // 5 differs from the recorded 1, so the check at the end can tell the player's value from one
    // put back by the replay.
    StoredSettings::SetInt("PrototypeLevelCompleteCount", 5);
    StoredSettings::Close();

    int exitCode = -1;
    std::vector<std::string> replayedResults;
    const std::vector<Pose> replayed = Replay(exitCode, replayedResults);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(replayedResults, recordedResults);
    // Stops the test on a mismatch, as the loop indexes both lists by the length of the recorded
    // one.
    ASSERT_EQ(replayed.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(replayed[i], recorded[i]) << recorded[i].path;
    }
    // ... and leaves the player's own progress alone.
    StoredSettings::SetDataDirectory(directory.path() / "data");
    EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelCompleteCount"), 5);
    StoredSettings::Close();
}

TEST_F(GameReplay, AReplayThatPartsWaysSaysAtWhichFrame) {
    std::vector<std::string> results;
    PlayRecorded(1, results);
    // Another build would place the first drag elsewhere: here the file says so.
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    std::string changed = text.str();
    const auto move = changed.find(" m1,");
    ASSERT_NE(move, std::string::npos);
    // An x of 250, for instance, becomes 1250; the rest of the line is kept.
    changed.replace(move, 4, " m1,1");  // x gains a leading digit: far off
    // The temporary stream closes at the end of this statement, so the changed text is on disk
    // before the replay opens the file.
    std::ofstream(recording, std::ios::trunc) << changed;
    // The line number counted from 1: the newlines before the edit, plus one.
    const auto line = static_cast<int>(std::count(
                          changed.begin(), changed.begin() + static_cast<long>(move), '\n')) +
                      1;
    // Searched in the unchanged text, but the offset holds for `changed` too, because the header
    // stands before the edit.
    const std::size_t header = text.str().find("frames\n");
    const int framesLine =
        static_cast<int>(
            std::count(changed.begin(), changed.begin() + static_cast<long>(header), '\n')) +
        1;

    int exitCode = -1;
    testing::internal::CaptureStderr();
    Replay(exitCode, results);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(said.find("frame " + std::to_string(line - framesLine) + " of "), std::string::npos)
        << said;
}

}  // namespace
