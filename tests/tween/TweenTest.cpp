/*
 * Runs the tween engine inside a stepped world and checks timing, callback order, loops, killing,
 * handle lifetime, argument errors and memory use. Most tests start a tween through a shortcut or
 * through To with a getter and a setter, advance whole frames, then read the value and the
 * journal. A journal entry such as "complete@32" carries the frame in which the callback ran, so
 * one comparison covers both order and time. Durations are in seconds at 64 frames each: 0.5 takes
 * 32 frames, and 0.1 takes 6.4 and so ends in frame 7.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tests/support/AllocationCounter.h"
#include "tests/tween/TweenFixture.h"

using namespace engine;

namespace {

using TweenTest = TweenFixture;

// Meant for values read in mid-tween, which carry rounding. Where a tween has finished, the tests
// use exact equality, since the end value must be written as given.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Has no engine base class, so a tween can know it only by its address.
struct NotAnEngineObject {
    Color color;
};

// Starts a zero-length tween in its first per-frame hook and reads the result after all hooks.
class StartsInFrame final : public Component {
public:
    ENGINE_COMPONENT(StartsInFrame)
    void OnFrame() override {
        if (!started) DOScale(transform(), 4.f, 0);
        started = true;
    }
    void OnAfterFrame() override {
        // Zero stands for "not recorded yet". The real scale here is 1 or 4, so only the first
        // after-frame hook stores a value and later frames can't overwrite it.
        if (seenAfterFrame.x == 0) seenAfterFrame = transform().localScale();
    }
    bool started = false;
    Vec3 seenAfterFrame{0};
};

}  // namespace

TEST_F(TweenTest, StartsAtTheNextUpdateEasesOutQuadAndEndsExactlyOnTheEndValue) {
    Transform& t = MakeObject("A");
    t.SetLocalPosition({1, 1, 1});
    Tween tween = DOLocalMove(t, {1, 1, 31}, 0.5f).OnComplete(Note("complete"));
    ExpectNear(t.localPosition(), {1, 1, 1});  // nothing moves inside the call
    EXPECT_TRUE(tween.IsActive());
    EXPECT_TRUE(tween.IsPlaying());

    Frames(16);  // half the duration: out-quad is three quarters of the way
    ExpectNear(t.localPosition(), {1, 1, 1 + 30 * 0.75f}, 1e-4f);
    // Frame 31 of 32: one frame before the end, the completion callback must not have run.
    Frames(15);
    EXPECT_TRUE(journal.empty());
    Frames(1);
    EXPECT_EQ(t.localPosition(), Vec3(1, 1, 31));
    EXPECT_EQ(journal, (std::vector<std::string>{"complete@32"}));
    EXPECT_FALSE(tween.IsActive());
    Frames(5);
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_EQ(ActiveTweenCount(), 0);
}

TEST_F(TweenTest, TweensStepAfterPerFrameHooksAndBeforeAfterFrameHooks) {
    auto& component = world.CreateObject("A").AddComponent<StartsInFrame>();
    Frames(1);
    // A 4 in the same frame proves the order. Had tweens stepped before OnFrame or after
    // OnAfterFrame, the recorded scale would still be 1.
    EXPECT_EQ(component.seenAfterFrame, Vec3(4));
}

TEST_F(TweenTest, ZeroDurationCompletesAtTheFirstUpdateWithTheEndValue) {
    Transform& t = MakeObject("A");
    // Even without a duration the call itself writes nothing; the update and the completion both
    // fall in frame 1.
    DOScale(t, 3.f, 0).OnComplete(Note("complete")).OnUpdate(Note("update"));
    EXPECT_EQ(t.localScale(), Vec3(1));
    Frames(1);
    EXPECT_EQ(t.localScale(), Vec3(3));
    EXPECT_EQ(journal, (std::vector<std::string>{"update@1", "complete@1"}));
}

TEST_F(TweenTest, CallbacksRunInOrderStartUpdateStepCompleteKill) {
    Transform& t = MakeObject("A");
    // Lasts exactly two frames, so start and the first update share frame 1, and the closing
    // callbacks follow the last update in frame 2. The third frame shows that nothing runs twice.
    DOMove(t, {0, 0, 1}, 2 * kDelta)
        .OnStart(Note("start"))
        .OnUpdate(Note("update"))
        .OnStepComplete(Note("step"))
        .OnComplete(Note("complete"))
        .OnKill(Note("kill"));
    Frames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"start@1", "update@1", "update@2", "step@2",
                                                 "complete@2", "kill@2"}));
}

TEST_F(TweenTest, DelayWaitsAndReadsTheStartValueWhenTheDelayEnds) {
    Transform& t = MakeObject("A");
    DOMove(t, {10, 0, 0}, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear).OnStart(Note("start"));
    Frames(15);
    EXPECT_EQ(t.position(), Vec3(0));
    t.SetPosition({4, 0, 0});  // moved during the delay: the tween starts from here
    // Frame 16 uses up the 0.25 second delay exactly. The tween starts with no time elapsed, so x
    // is still 4; 16 frames later it is halfway from 4 to 10, at 7.
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"start@16"}));
    EXPECT_EQ(t.position(), Vec3(4, 0, 0));
    Frames(16);
    ExpectNear(t.position(), {7, 0, 0});
    Frames(16);
    EXPECT_EQ(t.position(), Vec3(10, 0, 0));
}

// One row of the loop test. A cycle lasts 32 frames and a sample is taken every 16, so samples
// alternate between the middle and the end of a cycle.
struct LoopCase {
    const char* name;
    LoopType type;
    int loops;
    std::vector<float> expected;  // value after every quarter second
    int stepCompletes;
};

class TweenLoops : public TweenFixture, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, ValuesAndStepCallbacksFollowTheLoopType) {
    float value = 0;
    int steps = 0;
    int completes = 0;
    Tween tween = To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetLoops(GetParam().loops, GetParam().type)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completes; });
    for (float expected : GetParam().expected) {
        Frames(16);
        EXPECT_NEAR(value, expected, 1e-5f) << "frame " << world.time().frameCount;
    }
    EXPECT_EQ(steps, GetParam().stepCompletes);
    // A negative loop count means forever: such a tween never completes by itself and is still
    // active after the last sample.
    EXPECT_EQ(completes, GetParam().loops < 0 ? 0 : 1);
    EXPECT_EQ(tween.IsActive(), GetParam().loops < 0);
}

// In YoyoThrice the value goes up to 1, back to 0 and up to 1 again, and the repeated last sample
// shows that it then stays put. YoyoForever takes seven samples, three and a half cycles, hence
// three step callbacks. In RestartTwice the second sample is 1, not 0, because a cycle's end value
// is written before the next cycle starts.
INSTANTIATE_TEST_SUITE_P(
    Loops, TweenLoops,
    ::testing::Values(LoopCase{"RestartTwice", LoopType::Restart, 2, {0.5f, 1, 0.5f, 1, 1}, 2},
                      LoopCase{"YoyoTwice", LoopType::Yoyo, 2, {0.5f, 1, 0.5f, 0, 0}, 2},
                      LoopCase{"YoyoThrice", LoopType::Yoyo, 3, {0.5f, 1, 0.5f, 0, 0.5f, 1, 1}, 3},
                      LoopCase{
                          "YoyoForever", LoopType::Yoyo, -1, {0.5f, 1, 0.5f, 0, 0.5f, 1, 0.5f}, 3}),
    [](const ::testing::TestParamInfo<LoopCase>& row) { return std::string(row.param.name); });

TEST_F(TweenTest, LoopsAndSnappingSetWhileRunningTakeEffect) {
    float value = 0;
    int completes = 0;
    Tween tween = To([&] { return value; }, [&](float v) { value = v; }, 10.f, 0.25f)
                      .SetEase(Ease::Linear)
                      .OnComplete([&] { ++completes; });
    Frames(4);
    // Set after 4 of 16 frames. The next frame is 5/16 of the way to 10, which is 3.125 and snaps
    // to 3.
    tween.SetLoops(2).SetSnapping();
    Frames(1);
    EXPECT_EQ(value, 3.f) << "5 / 16 of the way, snapped";
    // Frame 16 ends the first cycle. The loop count raised in mid-run must hold back completion
    // until frame 32.
    Frames(11);
    EXPECT_EQ(completes, 0) << "a second cycle follows";
    Frames(16);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(value, 10.f);
}

TEST_F(TweenTest, UnscaledTweensRunUnderATimeScaleOfZeroAndScaledOnesWait) {
    Transform& unscaled = MakeObject("Unscaled");
    Transform& scaled = MakeObject("Scaled");
    DOLocalMove(unscaled, {0, 0, 5}, 0.25f).SetUnscaledTime().OnComplete(Note("unscaled"));
    DOLocalMove(scaled, {0, 0, 5}, 0.25f).OnComplete(Note("scaled"));
    // Frames are still counted while scaled time stands still, so the scaled tween, which needs 16
    // frames of running time, completes at frame 32.
    world.time().timeScale = 0;
    Frames(16);
    EXPECT_EQ(unscaled.localPosition(), Vec3(0, 0, 5));
    EXPECT_EQ(scaled.localPosition(), Vec3(0));
    world.time().timeScale = 1;
    Frames(16);
    EXPECT_EQ(scaled.localPosition(), Vec3(0, 0, 5));
    EXPECT_EQ(journal, (std::vector<std::string>{"unscaled@16", "scaled@32"}));
}

TEST_F(TweenTest, KillTweensOfStopsOnlyThatTargetsTweensWithOrWithoutCompleting) {
    Transform& a = MakeObject("A");
    Transform& b = MakeObject("B");
    DOMove(a, {1, 0, 0}, 1).OnComplete(Note("a move")).OnKill(Note("a move killed"));
    DOScale(a, 2.f, 1).OnComplete(Note("a scale"));
    Tween other = DOMove(b, {1, 0, 0}, 1);
    Frames(1);
    const Vec3 stoppedAt = a.position();
    // Counts both of the object's tweens. Without the second argument a kill leaves the value
    // where it is and runs OnKill but not OnComplete, so "a scale" leaves no entry.
    EXPECT_EQ(KillTweensOf(a), 2);
    Frames(10);
    EXPECT_EQ(a.position(), stoppedAt);
    EXPECT_EQ(journal, (std::vector<std::string>{"a move killed@1"}));
    EXPECT_TRUE(other.IsActive());

    // With true, the tween first jumps to its end value, without waiting for a frame. Nothing is
    // left for the next call to find.
    EXPECT_EQ(KillTweensOf(b, true), 1);
    EXPECT_EQ(b.position(), Vec3(1, 0, 0));
    EXPECT_EQ(KillTweensOf(b), 0);
}

TEST_F(TweenTest, KillTweensOfFindsTargetsThatAreNotEngineObjects) {
    NotAnEngineObject material;
    Tween tween =
        To([&] { return material.color; }, [&](Color c) { material.color = c; }, Color::White(), 1)
            .SetTarget(&material);
    // Same type, different address: a search for this one must not find the other's tween.
    NotAnEngineObject other;
    EXPECT_EQ(KillTweensOf(&other), 0);
    EXPECT_EQ(KillTweensOf(&material), 1);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedIsKilledQuietly) {
    Transform& t = MakeObject("Doomed");
    Tween tween = DOMove(t, {1, 1, 1}, 1)
                      .OnUpdate(Note("update"))
                      .OnKill(Note("kill"))
                      .OnComplete(Note("complete"));
    Frames(1);
    world.Destroy(t.sceneObject());
    Frames(2);
    EXPECT_FALSE(tween.IsActive());
    // Neither the kill nor the completion callback runs when the target is gone, since either
    // might touch the destroyed object.
    EXPECT_EQ(journal, (std::vector<std::string>{"update@1"}));
    EXPECT_TRUE(log.lines().empty());
}

// Targets are checked only after some object was destroyed: one destroyed by another tween's
// callback within the step, and one already destroyed when its tween is made, must both be seen.
TEST_F(TweenTest, TargetsDestroyedMidStepOrBeforeTheTweenAreSeenAtTheNextStep) {
    Transform& doomed = MakeObject("Doomed");
    Transform& killer = MakeObject("Killer");
    // Destroys the other object from inside a tween step, so the loss happens while tweens are
    // being updated.
    DOMove(killer, {1, 0, 0}, 1).OnUpdate([&] {
        if (world.time().frameCount == 2) world.Destroy(doomed.sceneObject());
    });
    Tween victim = DOMove(doomed, {1, 1, 1}, 1).OnKill(Note("victim killed"));
    Frames(4);
    EXPECT_FALSE(victim.IsActive());

    Transform& goneObject = MakeObject("Gone");
    // Taken while the object still exists, so that a tween can later be given a target that is
    // already gone.
    const TweenTarget gone(goneObject);
    world.Destroy(goneObject.sceneObject());
    Frames(2);  // destroyed and settled before its tween is made
    float value = 0;
    Tween late = To([&] { return value; }, [&](float v) { value = v; }, 1.f, 1)
                     .SetTarget(gone)
                     .OnKill(Note("late killed"));
    Frames(3);
    EXPECT_EQ(value, 0.f) << "never stepped";
    EXPECT_FALSE(late.IsActive());
    EXPECT_TRUE(journal.empty()) << "killed quietly";
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TweenTest, AShortcutRetargetedElsewhereStillChecksItsTransform) {
    Transform& t = MakeObject("Moved");
    NotAnEngineObject other;
    // Moves the tween's target away from the transform it writes to. The quiet target check then
    // no longer covers the transform, so its loss is reported as one logged exception instead.
    Tween tween = DOMove(t, {1, 1, 1}, 1).SetTarget(&other);
    Frames(1);
    world.Destroy(t.sceneObject());
    Frames(2);  // the object's memory is gone by now: the tween must not touch it
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(log.Count(LogLevel::Exception, "destroyed"), 1);
}

TEST_F(TweenTest, AnErrorInACallbackIsLoggedAndKillsThatTweenOnly) {
    Transform& a = MakeObject("A");
    Transform& b = MakeObject("B");
    Tween failing =
        DOMove(a, {1, 0, 0}, 0.1f).OnUpdate([] { throw std::runtime_error("boom in update"); });
    DOMove(b, {1, 0, 0}, 0.1f).OnComplete(Note("healthy done"));
    Frames(10);
    EXPECT_FALSE(failing.IsActive());
    EXPECT_EQ(b.position(), Vec3(1, 0, 0));
    // The healthy tween ends in frame 7, as its 6.4 frames demand, so the other's exception
    // neither stopped nor delayed it.
    EXPECT_EQ(journal, (std::vector<std::string>{"healthy done@7"}));
    EXPECT_EQ(log.Count(LogLevel::Exception, "boom in update"), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "A")) << "the message names the object";
}

TEST_F(TweenTest, ASetterOnADestroyedObjectWithoutTargetFailsWithTheDestroyedObjectError) {
    Transform& t = MakeObject("Untargeted");
    // A handle, not a reference: using it after the object is destroyed raises an error that the
    // tween step can catch and log, where a plain reference would dangle.
    const Handle<Transform> handle(t);
    Tween tween = To([handle] { return handle->position(); },
                     [handle](Vec3 p) { handle->SetPosition(p); }, Vec3(1), 1);
    Frames(1);
    world.Destroy(t.sceneObject());
    // One frame is enough: the first access that fails ends the tween, so exactly one exception is
    // logged.
    Frames(1);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(log.Count(LogLevel::Exception), 1);
}

TEST_F(TweenTest, ACallbackMayKillItsOwnTweenAndStartAnotherThatRunsFromTheNextUpdate) {
    Transform& t = MakeObject("A");
    Tween self;
    int updates = 0;
    // The callback captures self by reference and reads it only during a frame, by which time the
    // assignment has been made.
    self = DOMove(t, {0, 10, 0}, 1).OnUpdate([&] {
        if (++updates == 3) {
            self.Kill();
            self.Kill();  // twice: the second does nothing
            // Zero length, yet it waits for frame 4, because a tween made during an update joins
            // only the next one. That is why the scale is still 1 after frame 3.
            DOScale(t, 2.f, 0).OnComplete(Note("follow-up"));
        }
    });
    self.OnKill(Note("killed"));
    Frames(3);
    EXPECT_FALSE(self.IsActive());
    EXPECT_EQ(t.localScale(), Vec3(1)) << "a tween made during the update waits for the next one";
    Frames(5);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(t.localScale(), Vec3(2));
    EXPECT_EQ(journal, (std::vector<std::string>{"killed@3", "follow-up@4"}));
}

TEST_F(TweenTest, ACompletionCallbackMayCompleteOrKillItselfAgainSafely) {
    Transform& t = MakeObject("A");
    Tween tween;
    int completes = 0;
    // Completing and killing from within the completion callback must not enter it again, or the
    // count would pass 1 or the calls would recurse without end.
    tween = DOMove(t, {1, 0, 0}, 0.1f).OnComplete([&] {
        ++completes;
        tween.Complete();
        tween.Kill(true);
    });
    // Called between frames: the end value and the callback both take effect before it returns.
    tween.Complete();
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(t.position(), Vec3(1, 0, 0));
}

// framesBefore is the number of updates that pass before the callback asks for completion: 0 asks
// in the first update, 3 in the fourth.
struct CompleteFromUpdateCase {
    const char* name;
    int framesBefore;  // the first update takes another path than the later ones
};

class CompleteFromUpdate : public TweenFixture,
                           public ::testing::WithParamInterface<CompleteFromUpdateCase> {};

TEST_P(CompleteFromUpdate, TakesEffectAfterThatUpdateWithOneMoreUpdateOnTheEndValue) {
    Transform& t = MakeObject("A");
    Tween tween;
    int updates = 0;
    std::vector<Vec3> seen;
    tween = DOMove(t, {0, 0, 8}, 1).OnUpdate([&] {
        seen.push_back(t.position());
        // With 3, the fourth update asks for completion and a fifth, in the same frame, shows the
        // end value; its repeated request changes nothing. That makes framesBefore + 2 updates,
        // but completion at frame framesBefore + 1.
        if (++updates > GetParam().framesBefore) tween.Complete();
    });
    tween.OnComplete(Note("complete"));
    Frames(GetParam().framesBefore + 2);
    ASSERT_EQ(updates, GetParam().framesBefore + 2);
    // The update that asked still saw a position on the way, so the jump came after that callback
    // returned.
    EXPECT_NE(seen[seen.size() - 2], Vec3(0, 0, 8));
    EXPECT_EQ(seen.back(), Vec3(0, 0, 8));
    EXPECT_EQ(journal, (std::vector<std::string>{"complete@" +
                                                 std::to_string(GetParam().framesBefore + 1)}));
    EXPECT_FALSE(tween.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Updates, CompleteFromUpdate,
                         ::testing::Values(CompleteFromUpdateCase{"First", 0},
                                           CompleteFromUpdateCase{"Later", 3}),
                         [](const ::testing::TestParamInfo<CompleteFromUpdateCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(TweenTest, AnOldHandleNeverReachesTheTweenThatReusedItsSlot) {
    Transform& t = MakeObject("A");
    Tween old = DOMove(t, {1, 0, 0}, 1);
    old.Kill();
    Frames(1);  // the slot goes back to the pool
    Tween fresh = DOMove(t, {0, 5, 0}, 0.1f);
    EXPECT_EQ(fresh.id().slot, old.id().slot) << "the pool reuses the slot";
    old.Kill();
    old.Pause();
    // Setters on a stale handle are ignored as well. Had the delay or the loops reached the new
    // tween, it would not be finished after 7 frames.
    old.SetDelay(3).SetLoops(4).OnComplete(Note("stale"));
    EXPECT_FALSE(old.IsActive());
    EXPECT_TRUE(fresh.IsPlaying());
    Frames(7);
    EXPECT_EQ(t.position(), Vec3(0, 5, 0));
    EXPECT_TRUE(journal.empty());
}

TEST_F(TweenTest, AnEmptyHandleDoesNothing) {
    Tween empty;
    EXPECT_FALSE(empty.IsSet());
    EXPECT_FALSE(empty.IsActive());
    empty.Kill();
    empty.Complete();
    // A setter on an empty handle hands back a handle that can still be chained, and its duration
    // reads as 0.
    EXPECT_EQ(empty.SetEase(Ease::Linear).duration(), 0.f);
}

// Uses plain TEST because it makes and destroys its own worlds; the fixture would keep another one
// alive all along.
TEST(TweenWorld, HandlesOutliveTheirWorldSafely) {
    Tween tween;
    Sequence sequence;
    {
        World world;
        float value = 0;
        tween = To([&] { return value; }, [&](float v) { value = v; }, 1.f, 1);
        sequence = NewSequence().AppendInterval(1);
        world.RunFrame(0.1f);
        EXPECT_TRUE(tween.IsActive());
    }
    EXPECT_FALSE(tween.IsActive());
    // Both handles now point into a world that is gone, so these calls must do nothing.
    tween.Kill();
    sequence.Complete();
    World next;  // a new world does not inherit the old one's tweens, even in the same slot
    float other = 0;
    const Tween fresh = To([&] { return other; }, [&](float v) { other = v; }, 1.f, 1);
    // The same slot number in the new world must not bring the old handle back to life, so the
    // slot alone can't identify a tween.
    EXPECT_EQ(fresh.id().slot, tween.id().slot);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(sequence.IsActive());
    EXPECT_EQ(ActiveTweenCount(), 1);
    // The argument is checked even though the sequence is no longer active.
    EXPECT_THROW(sequence.AppendInterval(-1), InvalidArgumentError);
}

TEST_F(TweenTest, PauseHoldsTheTweenAndPlayResumesIt) {
    float value = 0;
    Tween tween =
        To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.5f).SetEase(Ease::Linear);
    Frames(16);
    tween.Pause();
    EXPECT_TRUE(tween.IsActive());
    EXPECT_FALSE(tween.IsPlaying());
    // Paused frames don't count towards the duration: 16 frames before and 16 after the pause make
    // up the 32 of the tween.
    Frames(30);
    EXPECT_EQ(value, 0.5f);
    tween.Play();
    Frames(16);
    EXPECT_EQ(value, 1.f);
}

TEST_F(TweenTest, CompleteJumpsToTheEndOfTheLastCycleEvenBeforeTheFirstUpdate) {
    Transform& t = MakeObject("A");
    t.SetPosition({2, 0, 0});
    // Three yoyo cycles end on a forward one, so completing lands on 4; with two it would land
    // back on the start value.
    Tween tween =
        DOMove(t, {4, 0, 0}, 1).SetLoops(3, LoopType::Yoyo).SetDelay(5).OnStart(Note("start"));
    tween.OnComplete(Note("complete")).OnKill(Note("kill"));
    tween.Complete();
    EXPECT_EQ(t.position(), Vec3(4, 0, 0));
    // Frame 0, since no frame has run. Completing skips the five second delay but still runs the
    // start callback first.
    EXPECT_EQ(journal, (std::vector<std::string>{"start@0", "complete@0", "kill@0"}));
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, CompletingATweenThatLoopsForeverEndsItsCurrentCycle) {
    float value = 0;
    int completes = 0;
    Tween tween = To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.25f)
                      .SetEase(Ease::Linear)
                      .SetLoops(-1)
                      .OnComplete([&] { ++completes; });
    // 24 frames are one and a half cycles of 16, so the value is halfway through the second. With
    // no last cycle to jump to, completing goes to the end of this one.
    Frames(24);
    EXPECT_EQ(value, 0.5f);
    tween.Complete();
    EXPECT_EQ(value, 1.f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, RelativeEndValuesAreOffsetsFromTheStart) {
    Transform& t = MakeObject("A");
    t.SetPosition({1, 2, 3});
    t.SetRotation(QuatFromEulerDegrees({0, 90, 0}));
    DOMove(t, {0, 10, 0}, 0.1f).SetRelative();
    // Both turns are about y, so 90 and 45 add up to 135 whichever is applied first.
    DORotate(t, QuatFromEulerDegrees({0, 45, 0}), 0.1f).SetRelative();
    Frames(7);
    EXPECT_EQ(t.position(), Vec3(1, 12, 3));
    EXPECT_NEAR(t.eulerAngles().y, 135.f, 1e-3f);
}

TEST_F(TweenTest, SnappingWritesWholeUnitsAndIntegersMoveInWholeSteps) {
    Transform& t = MakeObject("A");
    DOMove(t, {10, 0, 0}, 1).SetSnapping().SetEase(Ease::Linear);
    int counter = 0;
    std::vector<int> seen;
    // The integer form writes whole numbers only. In the first frame the value is still well below
    // a half, so the first write is 0, and values may repeat but not go back.
    To([&] { return counter; },
       [&](int v) {
           counter = v;
           seen.push_back(v);
       },
       7, 1);
    for (int i = 0; i < 64; ++i) {
        Frames(1);
        EXPECT_EQ(t.position().x, std::round(t.position().x));
    }
    EXPECT_EQ(t.position(), Vec3(10, 0, 0));
    EXPECT_EQ(counter, 7);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(TweenTest, FromWritesTheStartValueAtOnceAndChecksItsType) {
    Transform& t = MakeObject("A");
    // The start value shows before any frame has run.
    Tween tween = DOLocalMove(t, {0, 0, 0}, 0.25f).From(Vec3(0, 0, -20));
    EXPECT_EQ(t.localPosition(), Vec3(0, 0, -20));
    // The tween animates a Vec3, so a float start value is refused. The tween survives the error
    // and still reaches its end.
    EXPECT_THROW(tween.From(1.f), InvalidArgumentError);
    Frames(16);
    EXPECT_EQ(t.localPosition(), Vec3(0));
}

struct PunchCase {
    const char* name;
    int vibrations;
    float elasticity;
    Ease ease;
};

class TweenPunch : public TweenFixture, public ::testing::WithParamInterface<PunchCase> {};

TEST_P(TweenPunch, PositionScaleAndRotationSwingAndReturnExactlyToTheirStart) {
    Transform& t = MakeObject("A");
    // These decimals have no exact binary form, so adding and removing an offset could leave
    // rounding behind. Only writing the stored start value back passes the exact checks at the
    // end.
    const Vec3 position{0.3f, -1.7f, 2.9f};
    const Vec3 scale{1.1f, 0.9f, 1.3f};
    const Quat rotation = QuatFromEulerDegrees({10, 33, -7});
    t.SetLocalPosition(position);
    t.SetLocalScale(scale);
    t.SetLocalRotation(rotation);
    const auto [name, vibrations, elasticity, ease] = GetParam();
    DOPunchPosition(t, {0, 0.5f, 0}, 0.5f, vibrations, elasticity).SetEase(ease);
    DOPunchScale(t, Vec3(0.25f), 0.5f, vibrations, elasticity).SetEase(ease);
    DOPunchRotation(t, {0, 0, 30}, 0.5f, vibrations, elasticity).SetEase(ease);
    float highest = position.y;
    float lowest = position.y;
    // Stops one frame short of the 32, so the extremes are gathered while the punch is still
    // swinging.
    for (int i = 0; i < 31; ++i) {
        Frames(1);
        highest = std::max(highest, t.localPosition().y);
        lowest = std::min(lowest, t.localPosition().y);
    }
    EXPECT_GT(highest, position.y + 0.3f);
    EXPECT_LE(highest, position.y + 0.5f + 1e-5f);
    // The punch is 0.5 upwards, so y may not rise above that. Without elasticity it must not dip
    // below the start, apart from rounding; with it, it must swing back past the start.
    if (elasticity == 0) {
        EXPECT_GE(lowest, position.y - 1e-6f);
    } else {
        EXPECT_LT(lowest, position.y - 0.05f);
    }
    Frames(1);
    EXPECT_EQ(t.localPosition(), position);
    EXPECT_EQ(t.localScale(), scale);
    EXPECT_EQ(t.localRotation(), rotation);
}

INSTANTIATE_TEST_SUITE_P(
    Punches, TweenPunch,
    ::testing::Values(PunchCase{"TenVibrationsOutBounce", 10, 1, Ease::OutBounce},
                      PunchCase{"TenVibrationsDefaultEase", 10, 1, kDefaultEase},
                      PunchCase{"NoElasticityLinear", 4, 0, Ease::Linear}),
    [](const ::testing::TestParamInfo<PunchCase>& row) { return std::string(row.param.name); });

TEST_F(TweenTest, BadArgumentsAreRefusedWithErrorsThatNameTheCall) {
    Transform& t = MakeObject("A");
    EXPECT_THROW((void)DOMove(t, {}, -1), InvalidArgumentError);
    // NaN compares false with everything, so a plain "less than zero" check would let it through.
    EXPECT_THROW((void)DOMove(t, {}, NAN), InvalidArgumentError);
    EXPECT_THROW((void)DOPunchScale(t, Vec3(1), 1, 0), InvalidArgumentError);
    Tween tween = DOMove(t, {}, 1);
    EXPECT_THROW(tween.SetDelay(-0.1f), InvalidArgumentError);
    EXPECT_THROW(tween.SetLoops(0), InvalidArgumentError);
    try {
        tween.SetLoops(-2);
        // Reached only if the call didn't throw.
        FAIL();
    } catch (const InvalidArgumentError& error) {
        EXPECT_STREQ(error.what(),
                     "Tween::SetLoops: loops must be -1 (forever) or at least 1, got -2");
    }
    // Only the one valid tween is left: a refused start leaves none behind, and a refused setter
    // doesn't end the tween it was called on.
    EXPECT_EQ(ActiveTweenCount(), 1);
}

TEST_F(TweenTest, AWarmPoolStartsAndStepsTweensWithoutAllocating) {
    std::vector<Transform*> objects;
    for (int i = 0; i < 64; ++i) objects.push_back(&MakeObject("O" + std::to_string(i)));
    const auto startAll = [&] {
        for (Transform* t : objects) {
            DOMove(*t, {1, 2, 3}, 0.1f).SetEase(Ease::OutBounce).OnComplete([t] {
                t->SetLocalScale(Vec3(2));
            });
            DOPunchScale(*t, Vec3(0.2f), 0.1f);
        }
    };
    startAll();
    // Ten frames outlast the 7 that 0.1 second needs.
    Frames(10);  // warm: every tween done and its slot back in the pool
    // Counting starts here, so the first round may allocate for the pool while the second,
    // callbacks included, must do so nowhere.
    testing_support::AllocationScope scope;
    startAll();
    Frames(10);
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_EQ(ActiveTweenCount(), 0);
}

TEST_F(TweenTest, ADeclaredCapacityHoldsThatManyTweensWithoutGrowing) {
    ReserveTweens(world, 300);
    Transform& t = MakeObject("Mover");
    // A sequence of two counts three; 100 of them fill the declared room exactly.
    const auto fill = [&] {
        // Each pass makes two tweens and the sequence that holds them, so 100 passes use 300
        // places. A sequence lasts 0.1 second and is over well within the ten frames that follow.
        for (int i = 0; i < 100; ++i) {
            NewSequence().Append(DOMove(t, {1, 0, 0}, 0.05f)).Append(DOMove(t, {0, 0, 0}, 0.05f));
        }
    };
    fill();
    Frames(10);
    fill();  // the ended ones' slots again
    Frames(10);
    EXPECT_EQ(TweenUse(world).growths, 0);
    EXPECT_EQ(TweenUse(world).peak, 300u);
    EXPECT_GE(TweenUse(world).capacity, 300u);

    const std::size_t capacity = TweenUse(world).capacity;
    // Runs once more than the capacity, and the earlier tweens have all ended, so exactly the last
    // start finds no room and causes one growth.
    for (std::size_t i = 0; i <= capacity; ++i) DOMove(t, {1, 0, 0}, 0.05f);
    EXPECT_EQ(TweenUse(world).growths, 1);  // past the declared room it grows by itself
    EXPECT_THROW(ReserveTweens(world, -1), InvalidArgumentError);
}
