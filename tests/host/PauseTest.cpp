// Losing focus, minimising and going to the background hold the game where it is: no clock
// moves, no hook, routine or tween runs, no sound plays; the event that undoes it lets all of it
// go on from there. Sent through the scripted input source, as the platform would send them.
// A designer's hold (the inspector's) steps the game one frame at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/routine/Routine.h"
#include "engine/tween/TweenShortcuts.h"
#include "tests/support/FrameCounter.h"

using namespace engine;

namespace {

using testing_support::FrameCounter;

Routine CountSteps(int& steps) {
    for (;;) {
        ++steps;
        co_await NextFrame{};
    }
}

// Everything that moves with the game, and a record of what the pause listeners were told.
struct Moving {
    explicit Moving(World& world) : object(world.CreateObject("Moving")) {
        counter = &object.AddComponent<FrameCounter>();
        StartRoutine(*counter, CountSteps(routineSteps));
        DOLocalMove(object.transform(), {10, 0, 0}, 2.f);
        sound = &object.AddComponent<AudioSource>();
        sound->SetClip(
            std::make_shared<AudioClip>(1, 8000, std::vector<std::int16_t>(8000 * 4, 8000)));
        sound->Play();
        world.AddPauseListener([this](bool paused) { told.push_back(paused); });
    }
    struct Snapshot {
        double time, unscaledTime;
        int frames, routineSteps;
        float x, soundTime;
    };
    Snapshot Take(const World& world) const {
        return {world.time().time,
                world.time().unscaledTime,
                counter->frames,
                routineSteps,
                object.transform().localPosition().x,
                sound->time()};
    }

    SceneObject& object;
    FrameCounter* counter = nullptr;
    AudioSource* sound = nullptr;
    int routineSteps = 0;
    std::vector<bool> told;
};

void ExpectHeld(const Moving::Snapshot& now, const Moving::Snapshot& before) {
    EXPECT_EQ(now.time, before.time);
    EXPECT_EQ(now.unscaledTime, before.unscaledTime);
    EXPECT_EQ(now.frames, before.frames);
    EXPECT_EQ(now.routineSteps, before.routineSteps);
    EXPECT_EQ(now.x, before.x);
    EXPECT_EQ(now.soundTime, before.soundTime);
}

struct PauseCase {
    const char* name;
    AppEvent away;
    AppEvent back;
};

class PausingEvent : public testing::TestWithParam<PauseCase> {};

TEST_P(PausingEvent, HoldsClocksHooksRoutinesTweensAndSoundUntilTheEventThatUndoesIt) {
    const PauseCase c = GetParam();
    World world;
    HeadlessHost host(world, HostOptions{});
    ScriptedInputSource& input = host.UseScriptedPointers();
    Moving moving(world);
    host.RunFrames(10);
    ASSERT_GT(world.System<AudioSystem>().lastMixRms(), 0.1f);
    const Moving::Snapshot before = moving.Take(world);

    input.SendAppEvent(c.away);
    host.RunFrame();  // the event's frame gives its time back
    EXPECT_TRUE(world.paused());
    ExpectHeld(moving.Take(world), before);
    const std::int64_t framesBegun = world.time().frameCount;
    host.RunFrames(30);
    ExpectHeld(moving.Take(world), before);
    EXPECT_EQ(world.time().deltaTime, 0.f);
    EXPECT_EQ(world.System<AudioSystem>().lastMixRms(), 0.f);
    EXPECT_EQ(world.time().frameCount, framesBegun + 30);

    input.SendAppEvent(c.back);
    host.RunFrames(10);
    EXPECT_FALSE(world.paused());
    // The frame that resumes counts no time of its own: nine frames of game time since.
    const Moving::Snapshot after = moving.Take(world);
    EXPECT_NEAR(after.time - before.time, 9 * host.fixedDelta(), 1e-6);
    EXPECT_NEAR(after.unscaledTime - before.unscaledTime, 9 * host.fixedDelta(), 1e-6);
    EXPECT_EQ(after.frames, before.frames + 10);
    EXPECT_EQ(after.routineSteps, before.routineSteps + 10);
    EXPECT_GT(after.x, before.x);
    EXPECT_NEAR(after.soundTime - before.soundTime, 9 * host.fixedDelta(), 0.005f);
    EXPECT_GT(world.System<AudioSystem>().lastMixRms(), 0.1f);
    EXPECT_EQ(moving.told, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Events, PausingEvent,
    testing::Values(PauseCase{"Focus", AppEvent::FocusLost, AppEvent::FocusGained},
                    PauseCase{"Minimise", AppEvent::Minimised, AppEvent::Restored},
                    PauseCase{"Background", AppEvent::WillEnterBackground,
                              AppEvent::DidEnterForeground}),
    [](const auto& row) { return std::string(row.param.name); });

// A headless game that moves, two frames in.
class Pause : public testing::Test {
protected:
    Pause() { host.RunFrames(2); }

    World world;
    HeadlessHost host{world, HostOptions{}};
    ScriptedInputSource& input = host.UseScriptedPointers();
    Moving moving{world};
};

TEST_F(Pause, TheGameResumesOnlyWhenEveryReasonToHoldItHasGone) {
    // Minimised windows lose their focus too; restoring one may come before the focus.
    input.SendAppEvent(AppEvent::Minimised).SendAppEvent(AppEvent::FocusLost).Wait(5);
    input.SendAppEvent(AppEvent::Restored).Wait(5);
    input.SendAppEvent(AppEvent::FocusGained);
    host.RunFrames(7);
    EXPECT_TRUE(world.paused());
    EXPECT_EQ(moving.told, std::vector<bool>{true});
    host.RunFrames(5);
    EXPECT_FALSE(world.paused());
    EXPECT_EQ(moving.told, (std::vector<bool>{true, false}));
    // A foreground event with nothing held changes nothing.
    input.SendAppEvent(AppEvent::DidEnterForeground);
    host.RunFrames(2);
    EXPECT_EQ(moving.told, (std::vector<bool>{true, false}));
}

// A finger that goes down and up while the game is away is neither lost nor seen by a frame
// that does not run: it reaches the game (and what records its input) in the first frame back.
TEST_F(Pause, InputThatComesWhileHeldWaitsForTheFirstFrameBack) {
    InputSystem& system = world.System<InputSystem>();
    std::vector<std::vector<InputEventKind>> observed;
    system.SetObserver([&](std::span<const InputEvent> events) {
        observed.emplace_back();
        for (const InputEvent& e : events) observed.back().push_back(e.kind);
    });
    host.RunFrames(2);
    input.SendAppEvent(AppEvent::WillEnterBackground).Press(1, {10, 10}).Wait(3);
    input.Release(1).Wait(3).SendAppEvent(AppEvent::DidEnterForeground);
    host.RunFrames(6);
    ASSERT_TRUE(world.paused());
    EXPECT_EQ(observed.size(), 2u) << "held frames were observed";
    EXPECT_TRUE(system.pointers().empty());

    host.RunFrame();
    ASSERT_FALSE(world.paused());
    ASSERT_EQ(observed.size(), 3u);
    EXPECT_EQ(observed.back(), (std::vector<InputEventKind>{InputEventKind::PointerDown,
                                                            InputEventKind::PointerUp}));
    ASSERT_EQ(system.pointers().size(), 1u);
    EXPECT_TRUE(system.pointers()[0].wentDown);
    // Down and up in one frame would be no press at all: the release follows a frame later
    // (and is not observed twice).
    host.RunFrame();
    EXPECT_TRUE(observed.back().empty());
    ASSERT_EQ(system.pointers().size(), 1u);
    EXPECT_TRUE(system.pointers()[0].wentUp);
}

// Where a run stands: what the game moved, with a falling body.
struct Stance {
    Moving::Snapshot moved;
    Vec3 fallen;
    std::vector<bool> told;
};

// Twelve frames of play: straight through, or held after six and then stepped six times, with
// held frames before, between and after the steps.
Stance PlayTwelveFrames(bool stepped) {
    World world;
    HeadlessHost host(world, HostOptions{});
    Moving moving(world);
    SceneObject& ball = world.CreateObject("Ball");
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<RigidBody>();
    host.RunFrames(6);
    if (!stepped) {
        host.RunFrames(6);
        return {moving.Take(world), ball.transform().position(), moving.told};
    }
    world.SetPaused(PauseReason::Inspector, true);
    for (int step = 0; step < 6; ++step) {
        const Moving::Snapshot held = moving.Take(world);
        host.RunFrames(3);
        ExpectHeld(moving.Take(world), held);
        world.StepOneFrame();
        host.RunFrame();
        EXPECT_TRUE(world.paused()) << "after step " << step + 1;
        EXPECT_EQ(moving.Take(world).frames, held.frames + 1);
    }
    host.RunFrames(3);
    return {moving.Take(world), ball.transform().position(), moving.told};
}

TEST(PauseSteps, EachIsOneFrameOfPlayThenTheGameHoldsAgain) {
    const Stance straight = PlayTwelveFrames(false);
    const Stance stepped = PlayTwelveFrames(true);
    EXPECT_EQ(stepped.moved.time, straight.moved.time);
    EXPECT_EQ(stepped.moved.frames, straight.moved.frames);
    EXPECT_EQ(stepped.moved.routineSteps, straight.moved.routineSteps);
    EXPECT_EQ(stepped.moved.x, straight.moved.x) << "the tween";
    EXPECT_EQ(stepped.fallen, straight.fallen) << "the physics";
    EXPECT_LT(stepped.fallen.y, 0.f);
    // Steps are no resume: sound stays held, and the listeners hear of the hold once.
    EXPECT_EQ(stepped.told, std::vector<bool>{true});
}

TEST_F(Pause, AStepAsksNothingOfARunningGameAndAHoldThatComesInItsInputEndsIt) {
    world.StepOneFrame();  // running: no step waits for the next hold
    world.SetPaused(PauseReason::Inspector, true);
    Moving::Snapshot held = moving.Take(world);
    host.RunFrames(2);
    ExpectHeld(moving.Take(world), held);

    input.SendAppEvent(AppEvent::Minimised);
    world.StepOneFrame();
    host.RunFrame();  // the step's Input phase hears of the window going away
    ExpectHeld(moving.Take(world), held);
    EXPECT_TRUE(world.pausedByLifeCycle());
}

// The two holds, each let go while the other stands, in both orders.
TEST_F(Pause, TheInspectorsHoldAndTheLifeCyclesDoNotLetGoOfEachOther) {
    world.SetPaused(PauseReason::Inspector, true);
    input.SendAppEvent(AppEvent::FocusLost).Wait(2).SendAppEvent(AppEvent::FocusGained);
    host.RunFrames(4);
    EXPECT_TRUE(world.paused());
    EXPECT_TRUE(world.pausedBy(PauseReason::Inspector));
    EXPECT_FALSE(world.pausedByLifeCycle());
    world.SetPaused(PauseReason::Inspector, false);
    EXPECT_FALSE(world.paused());

    input.SendAppEvent(AppEvent::Minimised);
    host.RunFrame();
    world.SetPaused(PauseReason::Inspector, true);
    world.SetPaused(PauseReason::Inspector, false);
    host.RunFrames(2);
    EXPECT_TRUE(world.paused());
    input.SendAppEvent(AppEvent::Restored);
    host.RunFrame();
    EXPECT_FALSE(world.paused());
    EXPECT_EQ(moving.told, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
