// Recorded runs: the file format (round trip, damaged files) and a replay of scripted input into
// a fresh world, frame for frame.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputReplay.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

// Three frames whose values are hard to carry through text. The damage table below searches the
// written form for exact pieces, so changing a value here can break a row there.
InputRecording Sample() {
    InputRecording r;
    // The largest unsigned 64-bit value, so a reader that goes through a signed or floating-point
    // type would lose it.
    r.seed = 18446744073709551615ull;
    // The second name holds spaces and a percent sign, and its value is negative; all of it must
    // come back unchanged.
    r.settings = {{"PrototypeLevelIndex", 3}, {"a key with spaces%", -7}};
    r.frames.push_back({1.f / 60.f,
                        {540, 960},
                        {{InputEventKind::PointerDown, 1, {270.125f, 0.1f}}},
                        0x9a3c01f2u});
    // The position takes floats to their limits: the lowest finite value and the smallest one
    // above zero. Too few digits, or rounding to zero, would show when they are read back.
    r.frames.push_back({1.f / 60.f,
                        {540, 960},
                        {{InputEventKind::PointerMove, 1, {-3.4028235e38f, 1e-45f}},
                         {InputEventKind::KeyDown, static_cast<int>(Key::G)},
                         {InputEventKind::Text, 0x6A4B}},  // a typed 橋
                        0});
    // Written as "00000007 t0.25 s1080x1920 u1,5,6 K71": the pose hash, the delta, the screen and
    // then the events. A capital K is a key going up, a small k one going down.
    r.frames.push_back({0.25f,
                        {1080, 1920},
                        {{InputEventKind::PointerUp, 1, {5, 6}}, {InputEventKind::KeyUp, 71}},
                        7});
    r.finalPoseHash = 0x00c0ffee00c0ffeeull;
    // An empty outcome still takes a line of its own, so the end line announces two.
    r.outcome = {"level 1 Level01 complete at frame 540", ""};
    return r;
}

std::string Text(const InputRecording& recording) {
    std::ostringstream out;
    WriteInputRecording(out, recording);
    return out.str();
}

// The name given here is what the reader quotes in its errors, as the Empty case expects.
InputRecording Parse(const std::string& text) {
    std::istringstream in(text);
    return ReadInputRecording(in, "run.rec");
}

TEST(InputRecordingFile, ReadsBackWhatWasWrittenBitForBit) {
    const InputRecording written = Sample();
    const InputRecording read = Parse(Text(written));
    EXPECT_EQ(read.seed, written.seed);
    EXPECT_EQ(read.settings, written.settings);
    ASSERT_EQ(read.frames.size(), written.frames.size());
    for (std::size_t i = 0; i < read.frames.size(); ++i) {
        SCOPED_TRACE(i);
        // Floats are compared exactly, with no tolerance, because a replay can only repeat a run
        // if it gets the very same deltas and positions.
        EXPECT_EQ(read.frames[i].delta, written.frames[i].delta);
        EXPECT_EQ(read.frames[i].screen, written.frames[i].screen);
        EXPECT_EQ(read.frames[i].events, written.frames[i].events);
        EXPECT_EQ(read.frames[i].poseHash, written.frames[i].poseHash);
    }
    EXPECT_EQ(read.finalPoseHash, written.finalPoseHash);
    EXPECT_EQ(read.outcome, written.outcome);
}

// One way to spoil a recording. The damage is a plain function pointer, so the lambdas in the
// table cannot capture anything; each gets its own copy of the text to change.
struct DamageCase {
    const char* name;
    std::string (*damage)(std::string text);
    const char* message;  // what the error must say
};

// Changes only the first match. If there is none, the expectation reports it and replace then
// throws std::out_of_range, so a row that no longer fits the written format fails instead of
// testing undamaged text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

const DamageCase kDamage[] = {
    {"Empty", [](std::string) { return std::string(); },
     "run.rec': truncated after line 0: the file is empty"},
    {"NotARecording", [](std::string) { return std::string("{\"level\": 1}\n"); },
     "line 1: not an input recording"},
    {"BadVersion", [](std::string t) { return Replace(t, "morvane-input 1", "morvane-input 2"); },
     "line 1: version 2, but this build reads version 1"},
    {"BadSeed",
     [](std::string t) {
         // One more than 64 bits can hold; it must be refused and not wrap round to 0.
         return Replace(t, "seed 18446744073709551615", "seed 18446744073709551616");
     },
     "line 2: bad number '18446744073709551616' in the seed"},
    {"BadCoordinate", [](std::string t) { return Replace(t, "d1,270.125,", "d1,270.1x5,"); },
     "line 6: bad number '270.1x5' in the pointer event 'd1,270.1x5,0.1'"},
    {"BadPoseHash", [](std::string t) { return Replace(t, "9a3c01f2", "9a3c01g2"); },
     "line 6: bad number '9a3c01g2' in a frame's pose hash"},
    {"UnknownEntry", [](std::string t) { return Replace(t, " k71", " x71"); },
     "line 7: unknown entry 'x71'"},
    {"WrongFrameCount", [](std::string t) { return Replace(t, "end 3 ", "end 4 "); },
     "line 9: the end line counts 4 frames, but 3 were recorded"},
    {"FrameLineLost",
     [](std::string t) { return Replace(t, "00000007 t0.25 s1080x1920 u1,5,6 K71\n", ""); },
     "line 8: the end line counts 3 frames, but 2 were recorded"},
    {"NoEnd", [](std::string t) { return t.substr(0, t.find("end ")); },
     "truncated after line 8: no end line; the recording stops after frame 3"},
    {"CutInALine", [](std::string t) { return t.substr(0, t.find("u1,5") + 3); },
     "truncated in line 8: the line is cut short"},
    {"OutcomeLost", [](std::string t) { return t.substr(0, t.rfind("outcome ")); },
     "truncated after line 10: the end line announces 2 outcome lines, 1 are there"},
    {"TextAfterTheEnd", [](std::string t) { return t + "00000000\n"; },
     "line 12: text after the end of the recording"},
};

class DamagedRecording : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRecording, IsRefusedNamingTheLineAndTheFault) {
    const std::string text = GetParam().damage(Text(Sample()));
    try {
        (void)Parse(text);
        FAIL() << "read without an error:\n" << text;
    } catch (const InvalidArgumentError& error) {
        // Looks for a piece of the message only, since the full text also names the file.
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what() << "\nin:\n"
            << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRecording, testing::ValuesIn(kDamage),
                         [](const auto& row) { return std::string(row.param.name); });

// Follows the primary pointer and counts the keys held, so poses show what the input did.
class Follower final : public Component {
public:
    ENGINE_COMPONENT(Follower)
    void OnFrame() override {
        const InputSystem& input = world().System<InputSystem>();
        const Vec2 p = input.primaryPosition();
        // The held state goes into z as 1 or 0, so a press or release changes the pose even when
        // the pointer stays put.
        transform().SetLocalPosition({p.x, p.y, input.primaryHeld() ? 1.f : 0.f});
        // Each doubling builds on the last scale, so a key press lost or seen twice still shows in
        // the poses of later frames.
        if (input.KeyDown(Key::Space)) transform().SetLocalScale(transform().localScale() * 2.f);
    }
};

// What the input system held at the end of each frame.
using PointerLog = std::vector<std::vector<std::pair<int, Vec2>>>;

class Replayed : public testing::Test {
protected:
    // The recorded and the replayed world are both built here, because their poses can only be
    // compared if they hold the same objects.
    static void Build(World& world) {
        world.CreateObject("Follower").AddComponent<Follower>();
        world.CreateObject("Other", &world.CreateObject("Parent").transform());
    }
    // Called after the frame has run. A frame without pointers adds an empty entry, so an index in
    // the log is also the frame's index.
    static void LogPointers(World& world, PointerLog& log) {
        auto& entry = log.emplace_back();
        for (const PointerState& p : world.System<InputSystem>().pointers())
            entry.emplace_back(p.id, p.position);
    }
    // Records a scripted run of `frames` frames into `path`.
    static PointerLog Record(const std::filesystem::path& path, int frames) {
        World world;
        Build(world);
        // The input system owns the source from here on, and the pointer it returns is used to
        // script it. The cast holds because the object handed over is a ScriptedInputSource.
        auto* script = static_cast<ScriptedInputSource*>(
            world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
        // A tap within one frame (its release waits a frame), two fingers, a glide and a key.
        script->Press(0, {10, 10})
            .Release(0)
            .Wait(3)
            .Press(1, {100, 200})
            .Press(2, {300, 400})
            .MoveTo(1, {150, 250}, 6)
            .Wait(3)
            .KeyDown(Key::Space)
            .Wait(1)
            .KeyUp(Key::Space)
            .Wait(4)
            .Release(1)
            .Release(2);
        // Recording starts before the first frame, so a fresh world can be replayed from its very
        // beginning.
        world.System<InputRecorder>().Start(path, 42, {{"PrototypeLevelIndex", 2}});
        PointerLog log;
        for (int i = 0; i < frames; ++i) {
            // Even frames last 1/30 s and odd ones 1/60 s, so a replay that ignored the recorded
            // deltas would not match them.
            world.RunFrame(i % 2 ? 1.f / 60.f : 1.f / 30.f);
            LogPointers(world, log);
        }
        // Has to come after the last frame and before the caller loads the file, as it completes
        // the recording with its outcome.
        world.System<InputRecorder>().Finish({"done"});
        return log;
    }
    void TearDown() override { Screen::Reset(); }
    testing_support::TempDirectory directory;
};

TEST_F(Replayed, AFreshWorldGoesThroughTheSameFramesWithTheSameInput) {
    const auto path = directory.path() / "run.rec";
    const PointerLog recorded = Record(path, 20);
    InputRecording recording = LoadInputRecording(path);
    ASSERT_EQ(recording.frames.size(), 20u);
    EXPECT_EQ(recording.seed, 42u);
    EXPECT_EQ(recording.frames[0].delta, 1.f / 30.f);
    EXPECT_EQ(recording.frames[1].delta, 1.f / 60.f);

    World world;
    Build(world);
    InputReplay& replay = world.System<InputReplay>();
    // The recording is moved into the replay and must not be read afterwards. The source that
    // Start returns then takes the place of live input.
    world.System<InputSystem>().SetSource(replay.Start(std::move(recording), true));
    PointerLog replayed;
    // The replay supplies each frame's delta as well as its input, so it decides both how long the
    // frames are and how many run.
    while (!replay.finished()) {
        world.RunFrame(replay.nextDelta());
        LogPointers(world, replayed);
    }
    EXPECT_EQ(replayed, recorded);
    // Frames are counted from 1 here, which leaves 0 to mean that no difference was found.
    EXPECT_EQ(replay.firstDifferentFrame(), 0);
    EXPECT_TRUE(replay.Compare({"done"}).empty());
    // A different outcome is reported even though every pose matched.
    EXPECT_EQ(replay.Compare({"other"}),
              (std::vector<std::string>{"outcome 1: recorded 'done', replayed 'other'"}));
}

TEST_F(Replayed, ChangedInputIsFoundAtTheFrameWhereThePosesPartWays) {
    const auto path = directory.path() / "run.rec";
    Record(path, 20);
    InputRecording recording = LoadInputRecording(path);
    // The glide's third step lands elsewhere: the follower stands elsewhere from that frame on.
    std::size_t changed = 0;
    // The count of moves runs on across frames. Once the third is found, changed holds its frame
    // number counted from 1 and ends the outer loop; the inner loop may finish its frame, but the
    // count is then past 3 and no other event is altered.
    for (std::size_t i = 0, moves = 0; i < recording.frames.size() && !changed; ++i) {
        for (InputEvent& e : recording.frames[i].events) {
            if (e.kind == InputEventKind::PointerMove && ++moves == 3) {
                e.position.x += 5;
                changed = i + 1;
            }
        }
    }
    ASSERT_GT(changed, 0u);

    World world;
    Build(world);
    InputReplay& replay = world.System<InputReplay>();
    world.System<InputSystem>().SetSource(replay.Start(std::move(recording), true));
    // Stops at the first difference, before the rest of the recording has been played.
    while (!replay.finished() && replay.firstDifferentFrame() == 0)
        world.RunFrame(replay.nextDelta());
    EXPECT_EQ(replay.firstDifferentFrame(), static_cast<std::int64_t>(changed));
    // The outcome given is the recorded one, so the differing pose is the only entry.
    EXPECT_EQ(
        replay.Compare({"done"}),
        (std::vector<std::string>{"frame " + std::to_string(changed) +
                                  " of 20 is the first whose poses differ from the recording's"}));
}

TEST_F(Replayed, ARecordingCannotBeWrittenWhereNoFileCanBe) {
    World world;
    // The parent directory does not exist, and Start throws instead of creating it.
    EXPECT_THROW(
        world.System<InputRecorder>().Start(directory.path() / "missing" / "run.rec", 1, {}),
        InvalidOperationError);
    // The failed Start left no recording running, so there is nothing to finish.
    EXPECT_THROW(world.System<InputRecorder>().Finish({}), InvalidOperationError);
}

}  // namespace
