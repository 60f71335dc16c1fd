/*
 * Tests how a Sequence lays out tweens, callbacks and intervals on one timeline and plays them
 * frame by frame. Most tests build a sequence, advance the fixture's world with Frames and compare
 * the journal, where Note writes a label and the frame it ran in, as in "done@20". A frame lasts
 * 1/64 s, so 0.25 s is exactly 16 frames, and many durations are chosen to make the expected
 * values exact. Later tests cover loops, layout errors, control from inside callbacks, failing or
 * destroyed targets and nesting.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/tween/TweenFixture.h"

using namespace engine;

namespace {
using SequenceTest = TweenFixture;
}  // namespace

TEST_F(SequenceTest, CallbacksBetweenIntervalsRunAtTheirTimesFromTheFirstUpdate) {
    Sequence sequence = NewSequence();
    for (int k = 0; k < 3; ++k)
        sequence.AppendCallback(Note("tick" + std::to_string(k))).AppendInterval(0.1f);
    // The last interval ends at 0.3 s, which is 19.2 frames, so completion falls in frame 20.
    sequence.OnComplete(Note("done"));
    EXPECT_TRUE(journal.empty()) << "nothing runs inside the call";
    Frames(20);
    // 0.1 s is 6.4 frames: each callback runs in the first frame that reaches its time.
    EXPECT_EQ(journal, (std::vector<std::string>{"tick0@1", "tick1@7", "tick2@13", "done@20"}));
    EXPECT_FALSE(sequence.IsActive());
}

// An interval of zero leaves the next callback at the same time, so only the order of adding
// separates the three.
TEST_F(SequenceTest, CallbacksAtTheSameTimeRunTogetherInTheOrderAdded) {
    Sequence sequence = NewSequence();
    for (int k = 0; k < 3; ++k)
        sequence.AppendCallback(Note("tick" + std::to_string(k))).AppendInterval(0);
    Frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"tick0@1", "tick1@1", "tick2@1"}));
}

// Even with nothing to play, completion waits for an update and doesn't happen inside the
// OnComplete call.
TEST_F(SequenceTest, AnEmptySequenceCompletesAtTheFirstUpdate) {
    NewSequence().OnComplete(Note("done"));
    Frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"done@1"}));
}

TEST_F(SequenceTest, AppendedTweensContinueFromEachOthersEndAndJoinedOnesRunAlongside) {
    Transform& t = MakeObject("A");
    Sequence sequence =
        NewSequence()
            .Append(DOMove(t, {6, 0, 0}, 0.25f).SetEase(Ease::Linear))
            .Append(DOMove(t, {6, 6, 0}, 0.25f).SetEase(Ease::Linear).OnStart(Note("second")))
            .Join(DOScale(t, 2.f, 0.25f).SetEase(Ease::Linear).OnStart(Note("scale")))
            .OnComplete(Note("done"));
    // The joined scale shares the second move's slot and adds no length: 0.25 + 0.25 = 0.5.
    EXPECT_FLOAT_EQ(sequence.duration(), 0.5f);
    // Frame 16 lands exactly on the boundary: the first move is finished, and the second move and
    // the scale have started but not yet changed anything.
    Frames(16);
    EXPECT_EQ(t.position(), Vec3(6, 0, 0));
    EXPECT_EQ(t.localScale(), Vec3(1));
    Frames(8);
    EXPECT_EQ(t.position(), Vec3(6, 3, 0)) << "the second move starts at the end of the first";
    EXPECT_EQ(t.localScale(), Vec3(1.5f));
    Frames(8);
    EXPECT_EQ(t.position(), Vec3(6, 6, 0));
    EXPECT_EQ(t.localScale(), Vec3(2));
    EXPECT_EQ(journal, (std::vector<std::string>{"second@16", "scale@16", "done@32"}));
}

TEST_F(SequenceTest, InsertPlacesAtATimeAndPrependIntervalShiftsEverything) {
    float a = 0, b = 0;
    Sequence sequence = NewSequence();
    sequence
        .Insert(0.5f, To([&] { return a; }, [&](float v) { a = v; }, 1.f, 0.25f).OnStart(Note("a")))
        .Insert(0, To([&] { return b; }, [&](float v) { b = v; }, 1.f, 0.25f).OnStart(Note("b")))
        .InsertCallback(0.25f, Note("callback"))
        .PrependInterval(0.5f);
    // Before the shift the timeline ends at 0.5 + 0.25 = 0.75 s. The prepended 0.5 s makes that
    // 1.25 s, or 80 frames, and moves b from 0 to 0.5 s (frame 32), the callback to 0.75 s (48)
    // and a to 1 s (64).
    EXPECT_FLOAT_EQ(sequence.duration(), 1.25f);
    Frames(80);
    EXPECT_EQ(journal, (std::vector<std::string>{"b@32", "callback@48", "a@64"}));
    EXPECT_EQ(a, 1.f);
    EXPECT_EQ(b, 1.f);
}

TEST_F(SequenceTest, ALongFrameRunsEverythingItCrossesInTimelineOrder) {
    Transform& t = MakeObject("A");
    NewSequence()
        .Append(DOMove(t, {1, 0, 0}, 0.1f).OnComplete(Note("first")))
        .AppendCallback(Note("between"))
        .Append(DOMove(t, {1, 1, 0}, 0.1f).OnComplete(Note("second")))
        .OnComplete(Note("done"));
    // One frame of 0.3 s passes the whole 0.2 s timeline, so all entries carry frame 1 and only
    // their order shows that it was played in sequence.
    world.RunFrame(0.3f);
    EXPECT_EQ(t.position(), Vec3(1, 1, 0));
    EXPECT_EQ(journal, (std::vector<std::string>{"first@1", "between@1", "second@1", "done@1"}));
}

TEST_F(SequenceTest, RestartLoopsReplayTweensFromTheirStartAndRerunCallbacks) {
    float value = 0;
    Sequence sequence =
        NewSequence()
            .AppendCallback(Note("begin"))
            .Append(To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.25f)
                        .SetEase(Ease::Linear))
            .SetLoops(2)
            .OnStepComplete(Note("loop"));
    // Frame 16 ends the first cycle exactly. The callback at time 0 of the second cycle waits for
    // frame 17, which is why "loop@16" comes before "begin@17".
    Frames(16);
    EXPECT_EQ(value, 1.f);
    // Had the tween read its start again, it would run from 1 to 1 and the value would stay at 1.
    Frames(1);
    EXPECT_EQ(value, 1 / 16.f) << "the second cycle starts from the first's start value";
    Frames(15);
    EXPECT_EQ(value, 1.f);
    EXPECT_FALSE(sequence.IsActive());
    EXPECT_EQ(journal, (std::vector<std::string>{"begin@1", "loop@16", "begin@17", "loop@32"}));
}

TEST_F(SequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
    float value = 0;
    NewSequence()
        .Append(To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.25f)
                    .SetEase(Ease::Linear))
        .SetLoops(2, LoopType::Yoyo);
    Frames(16);
    EXPECT_EQ(value, 1.f);
    // Four of the 16 frames of the backward cycle take off a quarter, 1 - 4/16 = 0.75; the other
    // twelve bring it to 0.
    Frames(4);
    EXPECT_EQ(value, 0.75f);
    Frames(12);
    EXPECT_EQ(value, 0.f);
}

TEST_F(SequenceTest, TheLayoutIsFixedOnceTheSequenceOrTheTweenHasStarted) {
    Transform& t = MakeObject("A");
    Tween inside = DOMove(t, {1, 0, 0}, 1);
    Sequence sequence = NewSequence().Append(inside);
    // A tween belongs to one sequence at most, a sequence cannot contain itself, a tween inside
    // one can no longer change its delay, and nothing can be placed before time 0.
    EXPECT_THROW(NewSequence().Append(inside), InvalidOperationError);
    EXPECT_THROW(sequence.Append(sequence), InvalidOperationError);
    EXPECT_THROW(inside.SetDelay(1), InvalidOperationError);
    EXPECT_THROW(sequence.Insert(-1, DOScale(t, 1.f, 1)), InvalidArgumentError);
    Tween running = DOScale(t, 2.f, 1);
    // This one frame starts both the free tween and the sequence, which sets up the two refusals
    // that follow.
    Frames(1);
    EXPECT_THROW(NewSequence().Append(running), InvalidOperationError);
    // EXPECT_THROW checks only the type, so the message is caught and compared by hand.
    try {
        sequence.AppendInterval(1);
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Sequence::AppendInterval: the sequence has already started");
    }
}

TEST_F(SequenceTest, TweensInsideASequenceAreControlledThroughIt) {
    Transform& t = MakeObject("A");
    Tween inside = DOMove(t, {1, 0, 0}, 0.5f);
    Sequence sequence = NewSequence().Append(inside).SetTarget(t);
    // Both calls on the inner tween must be harmless. KillTweensOf then finds the sequence through
    // SetTarget, and killing it ends the tween inside as well.
    inside.Kill();
    inside.Pause();
    EXPECT_EQ(KillTweensOf(t), 1) << "only the sequence, not the tween inside it";
    EXPECT_FALSE(sequence.IsActive());
    EXPECT_FALSE(inside.IsActive());
}

TEST_F(SequenceTest, ACallbackMayKillItsOwnSequence) {
    Transform& t = MakeObject("A");
    // Declared before it is built because the callback captures it by reference; by the time the
    // callback runs, in the first frame, it holds the real sequence.
    Sequence sequence;
    sequence = NewSequence()
                   .AppendCallback([&] { sequence.Kill(); })
                   .Append(DOMove(t, {1, 0, 0}, 0.1f).OnStart(Note("never")))
                   .OnKill(Note("killed"));
    // The move is due at time 0 too, right after the callback, yet it must neither start nor
    // change the position once the sequence is killed.
    Frames(10);
    EXPECT_EQ(t.position(), Vec3(0));
    EXPECT_EQ(journal, (std::vector<std::string>{"killed@1"}));
}

TEST_F(SequenceTest, ACallbackMayCompleteItsOwnSequenceWhichThenPlaysToItsEnd) {
    Transform& t = MakeObject("A");
    Sequence sequence;
    int calls = 0;
    sequence = NewSequence()
                   .AppendCallback([&] {
                       ++calls;
                       sequence.Complete();
                   })
                   .Append(DOMove(t, {1, 0, 0}, 1))
                   .AppendCallback(Note("last callback"))
                   .OnComplete(Note("done"));
    // The move alone would take 64 frames. Complete() finishes it, runs the later callback and
    // completes the sequence, all in frame 1, and one call shows that the running callback isn't
    // entered again.
    Frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.position(), Vec3(1, 0, 0));
    EXPECT_EQ(journal, (std::vector<std::string>{"last callback@1", "done@1"}));
    EXPECT_FALSE(sequence.IsActive());
}

TEST_F(SequenceTest, AFailingTweenInsideStopsAloneAndTheSequenceGoesOn) {
    float value = 0;
    NewSequence()
        .Append(To([] { return 0.f; }, [](float) { throw std::runtime_error("bad setter"); }, 1.f,
                   0.1f))
        .Append(To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.1f))
        .OnComplete(Note("done"));
    // The failed tween keeps its 0.1 s slot, so the second still ends at 0.2 s, which is 12.8
    // frames and so frame 13. The exception is logged once, so the setter isn't tried again every
    // frame.
    Frames(15);
    EXPECT_EQ(value, 1.f);
    EXPECT_EQ(journal, (std::vector<std::string>{"done@13"}));
    EXPECT_EQ(log.Count(LogLevel::Exception, "bad setter"), 1);
}

TEST_F(SequenceTest, DestroyingTheObjectOfATweenInsideSkipsItQuietly) {
    Transform& doomed = MakeObject("Doomed");
    float value = 0;
    NewSequence()
        .Append(DOMove(doomed, {1, 0, 0}, 0.1f))
        .Append(To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.1f))
        .OnComplete(Note("done"));
    // Two frames in, the first move is under way when its object goes. Its slot still runs out, so
    // completion stays at frame 13, and unlike a throwing setter this logs nothing.
    Frames(2);
    world.Destroy(doomed.sceneObject());
    Frames(12);
    EXPECT_EQ(value, 1.f);
    EXPECT_EQ(journal, (std::vector<std::string>{"done@13"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SequenceTest, ASequenceInsideASequenceRunsOnTheOutersClockAfterTheOutersDelay) {
    float a = 0, b = 0;
    Sequence inner =
        NewSequence()
            .AppendCallback(Note("inner begins"))
            .Append(
                To([&] { return b; }, [&](float v) { b = v; }, 1.f, 0.25f).SetEase(Ease::Linear));
    // The inner sequence isn't set to unscaled time itself. With timeScale at 0 it can advance
    // only because the outer one drives it.
    NewSequence()
        .Append(To([&] { return a; }, [&](float v) { a = v; }, 1.f, 0.25f).SetEase(Ease::Linear))
        .Append(inner)
        .SetDelay(0.25f)
        .SetUnscaledTime()
        .OnComplete(Note("outer done"));
    world.time().timeScale = 0;
    // The delay takes frames 1 to 16, the first tween 17 to 32 and the inner sequence the next 16,
    // so frame 40 finds b halfway.
    Frames(16);
    EXPECT_EQ(a, 0.f) << "still in the delay";
    Frames(16);
    EXPECT_EQ(a, 1.f);
    EXPECT_EQ(b, 0.f);
    Frames(8);
    EXPECT_EQ(b, 0.5f);
    Frames(8);
    EXPECT_EQ(b, 1.f);
    EXPECT_EQ(journal, (std::vector<std::string>{"inner begins@32", "outer done@48"}));
    EXPECT_FALSE(inner.IsActive());
}
