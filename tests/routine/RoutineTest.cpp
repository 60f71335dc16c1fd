/*
 * Runs coroutines on a component of a small world and checks when their steps happen. Routines
 * write into a shared journal, and the tests advance the world by a fixed 1/60 s and compare the
 * journal's order with the expected one. StartRoutine runs the first step at once; later steps
 * come from the frames. The later tests look at the storage: growing, closing holes and reusing
 * memory must not change which routine runs or when.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

// An empty component, since a routine needs an owner. Its type name shows up in the logged errors,
// as in "Owner on 'Owner'", where the second name is the object's.
class Owner final : public Component {
public:
    ENGINE_COMPONENT(Owner)
};

struct RoutineFixture : ::testing::Test {
    // Declared before the world and so destroyed after it: a routine that is still waiting when a
    // test ends may have locals that write here as the world goes.
    std::vector<std::string> journal;
    World world;
    // Not owned. It dangles once the object is destroyed, so a test that does that must ask the
    // world instead.
    Owner* owner = nullptr;
    static constexpr float kDelta = 1.f / 60.f;

    void SetUp() override { owner = &world.CreateObject("Owner").AddComponent<Owner>(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.RunFrame(kDelta);
    }
    // The name is taken by value so that it lives in the coroutine's frame; a reference to the
    // caller's temporary would dangle after the first wait. Steps("a", 2) notes a0 in the start
    // call, a1 in the next frame and a.end in the one after.
    Routine Steps(std::string name, int count) {
        for (int i = 0; i < count; ++i) {
            journal.push_back(name + std::to_string(i));
            co_await NextFrame{};
        }
        journal.push_back(name + ".end");
    }
    Routine WaitThenNote(float seconds, bool unscaled) {
        if (unscaled) {
            co_await WaitUnscaledSeconds{seconds};
        } else {
            co_await WaitSeconds{seconds};
        }
        journal.push_back("waited at frame " + std::to_string(world.time().frameCount));
    }
};

}  // namespace

TEST_F(RoutineFixture, FirstStepRunsInsideTheStartCall) {
    StartRoutine(*owner, Steps("a", 2));
    EXPECT_EQ(journal, (std::vector<std::string>{"a0"}));
    Frames(1);
    EXPECT_EQ(journal.back(), "a1");
    Frames(1);
    EXPECT_EQ(journal.back(), "a.end");
    EXPECT_EQ(RunningRoutineCount(*owner), 0);
}

TEST_F(RoutineFixture, SeveralCopiesRunAtOnceAndStartingOneStopsNone) {
    StartRoutine(*owner, Steps("a", 3));
    StartRoutine(*owner, Steps("a", 3));
    StartRoutine(*owner, Steps("b", 1));
    EXPECT_EQ(RunningRoutineCount(*owner), 3);
    Frames(4);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.end"), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.end"), 1);
}

TEST_F(RoutineFixture, ScaledWaitsFollowTheTimeScaleAndUnscaledOnesDoNot) {
    StartRoutine(*owner, WaitThenNote(0.5f, false));
    StartRoutine(*owner, WaitThenNote(0.5f, true));
    // Set after both routines have started, so it acts on waits already under way. The unscaled
    // one ends after 0.5 x 60 = 30 frames. The scaled one makes no progress for 60 frames, then
    // needs its full 30: frame 90.
    world.time().timeScale = 0;
    Frames(60);
    EXPECT_EQ(journal, (std::vector<std::string>{"waited at frame 30"}));
    world.time().timeScale = 1;
    Frames(30);
    EXPECT_EQ(journal.back(), "waited at frame 90");
}

TEST_F(RoutineFixture, ThreeSecondsAtSixtyFramesPerSecondTakeOneHundredEightyFrames) {
    StartRoutine(*owner, WaitThenNote(3.f, false));
    // Checked on both sides of the limit, so that rounding in the sum of 1/60 steps cannot move
    // the end by a frame unnoticed.
    Frames(179);
    EXPECT_TRUE(journal.empty());
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"waited at frame 180"}));
}

TEST_F(RoutineFixture, EndOfFrameResumesAfterEveryOtherPhase) {
    world.AddFrameStep(FramePhase::Render, [this] { journal.push_back("render"); });
    // A lambda's captures stay in the lambda object and are not copied into the coroutine's frame.
    // The object therefore has to outlive the routine, which is why it is a named local here and
    // in the tests below.
    auto routine = [this]() -> Routine {
        co_await NextFrame{};
        journal.push_back("routine step");
        co_await EndOfFrame{};
        journal.push_back("end of frame");
    };
    StartRoutine(*owner, routine());
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"routine step", "render", "end of frame"}));
}

TEST_F(RoutineFixture, WaitUntilAndWaitingForAnotherRoutine) {
    bool open = false;
    auto gate = [&]() -> Routine {
        co_await WaitUntil{[&] { return open; }};
        journal.push_back("gate opened");
    };
    RoutineHandle first = StartRoutine(*owner, gate());
    auto follower = [&, first]() -> Routine {
        // Awaiting a handle waits for a routine that runs by itself. Awaiting a Routine, as the
        // next test does, runs it as part of the waiting one.
        co_await first;
        journal.push_back("follower went on");
    };
    StartRoutine(*owner, follower());
    Frames(5);
    EXPECT_TRUE(journal.empty());
    open = true;
    Frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"gate opened", "follower went on"}));
    EXPECT_FALSE(first.IsRunning());
}

TEST_F(RoutineFixture, NestedRoutineRunsAsASubStep) {
    auto outer = [this]() -> Routine {
        journal.push_back("outer start");
        co_await Steps("inner", 2);
        journal.push_back("outer end");
    };
    StartRoutine(*owner, outer());
    EXPECT_EQ(journal, (std::vector<std::string>{"outer start", "inner0"}));
    // The inner routine ends in the second frame and the outer goes on in that same frame, with no
    // extra frame lost on the return.
    Frames(2);
    EXPECT_EQ(journal.back(), "outer end");
}

TEST_F(RoutineFixture, StopOneAndStopAll) {
    RoutineHandle a = StartRoutine(*owner, Steps("a", 5));
    StartRoutine(*owner, Steps("b", 5));
    a.Stop();
    EXPECT_FALSE(a.IsRunning());
    Frames(1);
    EXPECT_EQ(journal.back(), "b1");
    StopAllRoutines(*owner);
    Frames(5);
    EXPECT_EQ(journal.back(), "b1");
    a.Stop();  // stopping an ended routine is harmless
}

TEST_F(RoutineFixture, RoutinesEndWhenTheOwnerIsDeactivatedOrDestroyed) {
    StartRoutine(*owner, Steps("a", 10));
    owner->sceneObject().SetActive(false);
    owner->sceneObject().SetActive(true);  // reactivating does not bring it back
    Frames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"a0"}));

    StartRoutine(*owner, Steps("b", 10));
    // From here on the owner pointer must not be used, so the final check asks the scheduler for
    // its count.
    world.Destroy(owner->sceneObject());
    Frames(3);
    EXPECT_EQ(journal.back(), "b0");
    EXPECT_EQ(world.System<RoutineScheduler>().runningCount(), 0u);
}

TEST_F(RoutineFixture, StartingOnAnInactiveObjectIsRefusedWithAnError) {
    LogCapture log;
    owner->sceneObject().SetActive(false);
    RoutineHandle handle = StartRoutine(*owner, Steps("a", 1));
    EXPECT_FALSE(handle.IsRunning());
    // The Routine was created before StartRoutine refused it. The empty journal shows that calling
    // a coroutine runs none of its body; its first step waits for the start.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.Count(LogLevel::Error, "'Owner' is inactive"), 1);
}

TEST_F(RoutineFixture, AnErrorEndsThatRoutineOnlyAndIsLogged) {
    LogCapture log;
    auto failing = [this]() -> Routine {
        journal.push_back("before");
        co_await NextFrame{};
        throw std::runtime_error("routine broke");
    };
    StartRoutine(*owner, failing());
    StartRoutine(*owner, Steps("ok", 2));
    journal.push_back("starter went on");
    // The failing routine throws in the first of these frames, ahead of the other one, which still
    // takes its step in that same frame and ends in the next.
    Frames(3);
    EXPECT_EQ(log.Count(LogLevel::Exception, "Owner on 'Owner': routine broke"), 1);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"before", "ok0", "starter went on", "ok1", "ok.end"}));
}

TEST_F(RoutineFixture, AnErrorInTheFirstStepDoesNotReachTheStarter) {
    LogCapture log;
    auto failing = []() -> Routine {
        throw std::runtime_error("at once");
        // Not reached, but it makes the lambda a coroutine. Without it the throw would happen in
        // the plain call failing(), before StartRoutine could catch it.
        co_return;
    };
    EXPECT_NO_THROW(StartRoutine(*owner, failing()));
    EXPECT_EQ(log.Count(LogLevel::Exception, "at once"), 1);
}

TEST_F(RoutineFixture, AWarmPoolStartsAndResumesRoutinesWithoutAllocating) {
    auto loop = [this](int frames) -> Routine {
        for (int i = 0; i < frames; ++i) co_await NextFrame{};
    };
    // The first round may allocate. The second starts the same number of routines of the same
    // size, so it can live on what the first gave back.
    for (int i = 0; i < 100; ++i) StartRoutine(*owner, loop(3));
    Frames(5);  // they end and their frames go back to the pool
    testing_support::AllocationScope allocations;
    for (int i = 0; i < 100; ++i) StartRoutine(*owner, loop(3));
    Frames(5);
    EXPECT_EQ(allocations.count(), 0u);
}

// Routines started from inside a running one move the running ones when the storage grows, and
// routines that end leave holes that the step closes; every wait must survive both.
TEST_F(RoutineFixture, RoutinesKeepTheirWaitsWhileOthersStartAndEndAroundThem) {
    bool open = false;
    auto waiter = [&](std::string name) -> Routine {
        co_await WaitUntil{[&] { return open; }};
        co_await Steps(name + ".inner", 1);  // a sub-step, whose frame moves with its routine
        co_await WaitSeconds{1.5f * kDelta};
        journal.push_back(name + " done");
    };
    RoutineHandle first = StartRoutine(*owner, waiter("first"));
    auto spawner = [&]() -> Routine {
        // Far past any room made so far, all from inside this routine's step.
        std::vector<RoutineHandle> started;
        for (int i = 0; i < 100; ++i) started.push_back(StartRoutine(*owner, Steps("s", 1)));
        co_await NextFrame{};
        // Stops the even ones before their second step, so 50 of the 100 get to note their end.
        for (int i = 0; i < 100; i += 2) started[static_cast<std::size_t>(i)].Stop();
        co_await first;
        journal.push_back("spawner saw first end");
    };
    StartRoutine(*owner, spawner());
    // Started after the spawner, and routines step in the order they were started. This is why the
    // spawner notes the first one's end before "second done" in the same frame.
    StartRoutine(*owner, waiter("second"));
    Frames(3);  // the spawned ones end; half were stopped first
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "s.end"), 50);
    EXPECT_EQ(RunningRoutineCount(*owner), 3);
    journal.clear();
    open = true;
    // The gate opens in the first of these frames, the sub-step ends in the second, and the wait
    // of 1.5 frames, with half a frame left after the third, ends in the fourth.
    Frames(6);
    EXPECT_EQ(journal, (std::vector<std::string>{"first.inner0", "second.inner0", "first.inner.end",
                                                 "second.inner.end", "first done",
                                                 "spawner saw first end", "second done"}));
    EXPECT_EQ(RunningRoutineCount(*owner), 0);
}

TEST_F(RoutineFixture, DeclaredCapacitiesHoldThatManyRoutinesWithoutGrowing) {
    ReserveRoutines(world, 40);
    // The pool of coroutine frames is not tied to a world, so earlier tests may have made it grow.
    // Its count is compared with this reading and not with 0.
    const PoolUse framesBefore = RoutineFrameUse();
    // Two coroutine frames for one routine, so the room reserved has to cover a nested step as
    // well.
    auto nested = [this]() -> Routine { co_await Steps("n", 2); };
    for (int i = 0; i < 40; ++i) StartRoutine(*owner, nested());
    Frames(4);
    for (int i = 0; i < 40; ++i) StartRoutine(*owner, nested());  // the ended ones' room again
    Frames(4);
    EXPECT_EQ(RoutineUse(world).growths, 0);
    EXPECT_EQ(RoutineUse(world).peak, 40u);
    EXPECT_EQ(RoutineFrameUse().growths, framesBefore.growths);

    for (int i = 0; i < 41; ++i) StartRoutine(*owner, Steps("m", 1));
    EXPECT_EQ(RoutineUse(world).growths, 1);  // past the declared room it grows by itself
    Frames(2);
    EXPECT_EQ(RunningRoutineCount(*owner), 0);
    EXPECT_THROW(ReserveRoutines(world, -1), InvalidArgumentError);
}

// The routine step resumes only routines started before the frame began, even after starting
// routines closed the holes that stopped ones left and moved the rest.
TEST_F(RoutineFixture, RoutinesStartedEarlierInTheFrameTakeTheirSecondStepInTheNextOne) {
    ReserveRoutines(world, 3);
    RoutineHandle stopped = StartRoutine(*owner, Steps("a", 5));
    StartRoutine(*owner, Steps("b", 5));
    world.AddFrameStep(FramePhase::Frame, [&] {
        // Acts in the second frame alone, in a phase that comes before the routines' step: n0 and
        // m0 are noted ahead of b2.
        if (world.time().frameCount != 2) return;
        stopped.Stop();
        StartRoutine(*owner, Steps("n", 5));
        // Slots: a, b and n fill the three, and m is the fourth. Closing the hole that a left
        // moves the others, and neither n nor m may be taken for an older routine and stepped
        // again in this frame.
        StartRoutine(*owner, Steps("m", 5));  // past the room: closes the stopped one's hole
    });
    Frames(1);
    journal.clear();
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"n0", "m0", "b2"}));
    journal.clear();
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"b3", "n1", "m1"}));
}

// Stopping a routine whose step is running, from inside it or from a routine its step started,
// ends it when that step suspends, and not before.
TEST_F(RoutineFixture, StoppingARoutineInTheMiddleOfItsStepEndsItWhenItSuspends) {
    struct NotesItsEnd {
        std::vector<std::string>& journal;
        const char* name;
        // As a local of a coroutine this is destroyed together with the coroutine's frame, so the
        // note marks the moment the routine really ends.
        ~NotesItsEnd() { journal.push_back(Str(name, " ended")); }
    };
    RoutineHandle outer;
    auto stopsTheOuter = [&]() -> Routine {
        outer.Stop();
        journal.push_back("inner stopped the outer");
        co_await NextFrame{};
        journal.push_back("inner went on");
    };
    auto startsTheInner = [&]() -> Routine {
        const NotesItsEnd notes{journal, "outer"};
        // The handle is assigned when StartRoutine returns, which is after the first step. Waiting
        // a frame first makes sure that it is set before the inner routine stops it; the same
        // holds for self below.
        co_await NextFrame{};
        StartRoutine(*owner, stopsTheOuter());
        journal.push_back("outer went on to its wait");
        co_await NextFrame{};
        journal.push_back("outer resumed after its stop");
    };
    outer = StartRoutine(*owner, startsTheInner());
    RoutineHandle self;
    auto stopsItself = [&]() -> Routine {
        const NotesItsEnd notes{journal, "self"};
        co_await NextFrame{};
        self.Stop();
        // A second stop during the same step changes nothing: the step still runs to its wait and
        // the end is noted once.
        self.Stop();
        journal.push_back("self went on to its wait");
        co_await NextFrame{};
        journal.push_back("self resumed after its stop");
    };
    self = StartRoutine(*owner, stopsItself());
    // In the first frame both routines are stopped and end at their next wait. The inner one was
    // started by the outer but belongs to the owner, so it goes on in the second.
    Frames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "inner stopped the outer", "outer went on to its wait", "outer ended",
                           "self went on to its wait", "self ended", "inner went on"}));
    EXPECT_FALSE(outer.IsRunning());
    EXPECT_FALSE(self.IsRunning());
    EXPECT_EQ(RunningRoutineCount(*owner), 0);
}

TEST_F(RoutineFixture, EndOfFrameAwaitedAtTheEndOfAFrameOrBetweenFramesMeansTheNextFrameEnd) {
    auto at = [this](const char* what) {
        journal.push_back(Str(what, " at the end of frame ", world.time().frameCount));
    };
    auto startedAtTheEnd = [&]() -> Routine {
        co_await EndOfFrame{};
        at("started at the end");
    };
    auto starter = [&]() -> Routine {
        co_await EndOfFrame{};
        at("starter");
        // The new routine's first step runs at once, during the end of frame 2. Its wait must not
        // be met by that same end, or it would note frame 2 instead of 3.
        StartRoutine(*owner, startedAtTheEnd());
        co_await EndOfFrame{};
        at("starter again");
    };
    Frames(1);
    StartRoutine(*owner, starter());  // between frames 1 and 2
    Frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"starter at the end of frame 2",
                                                 "starter again at the end of frame 3",
                                                 "started at the end at the end of frame 3"}));
}
