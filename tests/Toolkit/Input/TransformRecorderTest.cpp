// Recording poses and playing them back, and keeping children's poses to tween them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/RigidBody.h"
#include "src/Toolkit/Input/TransformKeeper.h"
#include "src/Toolkit/Input/TransformRecorder.h"

using namespace engine;
using Olvarn::TransformKeeper;
using Olvarn::TransformRecorder;

namespace {

class Recorder : public testing::Test {
protected:
    // A recorder on `object` that has records at times 0, 1 and 2 with x at 0, 10 and 20 (the
    // scale and rotation change along, so the whole pose is checked).
    TransformRecorder& Recorded(SceneObject& object) {
        // Works through the fixture's manager, whose Record writes to every recorder it has been
        // given. Calling this for a second object would therefore add records to the first one
        // too.
        auto& recorder = object.AddComponent<TransformRecorder>();
        manager.AddRecorder(recorder);
        for (int i = 0; i <= 2; ++i) {
            object.transform().SetLocalPosition({10.f * static_cast<float>(i), 0, 0});
            object.transform().SetLocalScale(Vec3(1.f + static_cast<float>(i)));
            manager.Record(static_cast<float>(i));
        }
        // A place none of the records holds, so a playback that writes nothing cannot pass for a
        // correct pose.
        object.transform().SetLocalPosition({-100, 0, 0});
        return recorder;
    }
    float X(const SceneObject& object) const { return object.transform().localPosition().x; }

    World world;
    // Declared after the world and so destroyed before it, while the recorders it was given still
    // exist.
    TransformRecorder::Manager manager;
};

struct PlayStep {
    float time;
    float x;
    // The expected lastPlayIndex: the record that starts the span containing the time, where a
    // span includes its end but not its start. With records at 0, 1 and 2, time 1 gives 0 and time
    // 2 gives 1. Times up to the first record give 0, and times past the last give the number of
    // records, 3.
    int hint;
};
struct PlayCase {
    const char* name;
    std::vector<PlayStep> steps;  // played in order after StartPlay
};

class Playback : public Recorder, public testing::WithParamInterface<PlayCase> {};

// The steps share one playback, so the search for each time starts from the index the step before
// left behind. Going back from 1.2 to 0.8 has to lower it from 1 to 0, and from past the end it
// has to come down from 3.
TEST_P(Playback, BlendsBetweenTheRecordsAroundEachTimeAndHoldsTheEnds) {
    SceneObject& object = world.CreateObject("Mover");
    TransformRecorder& recorder = Recorded(object);
    manager.StartPlay(false);
    for (const PlayStep& step : GetParam().steps) {
        SCOPED_TRACE("time " + std::to_string(step.time));
        manager.Play(step.time);
        EXPECT_NEAR(X(object), step.x, 1e-4f);
        // Position and scale were recorded in step, x = 10 i and scale = 1 + i, so the expected
        // scale follows from x: an x of 15 goes with 2.5.
        EXPECT_NEAR(object.transform().localScale().y, 1.f + step.x / 10.f, 1e-4f);
        EXPECT_EQ(recorder.lastPlayIndex(), step.hint);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Playback,
    testing::Values(PlayCase{"Forward", {{0.5f, 5, 0}, {1.5f, 15, 1}, {2, 20, 1}, {3, 20, 3}}},
                    PlayCase{"ExactlyOnARecordGivesThatRecord", {{1, 10, 0}, {2, 20, 1}}},
                    PlayCase{"BeforeTheFirstGivesTheFirst", {{-1, 0, 0}, {0, 0, 0}}},
                    PlayCase{
                        "BackwardsStepsTheHintBack",
                        {{2, 20, 1}, {1.9f, 19, 1}, {1.2f, 12, 1}, {0.8f, 8, 0}, {0.1f, 1, 0}}},
                    PlayCase{"BackFromPastTheEnd", {{5, 20, 3}, {0.25f, 2.5f, 0}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Recorder, RotationIsBlendedAlongTheShorterArc) {
    SceneObject& object = world.CreateObject("Spinner");
    auto& recorder = object.AddComponent<TransformRecorder>();
    manager.AddRecorder(recorder);
    object.transform().SetLocalRotation(glm::angleAxis(glm::radians(0.f), Vec3{0, 1, 0}));
    manager.Record(0);
    object.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.f), Vec3{0, 1, 0}));
    manager.Record(1);
    manager.StartPlay(false);
    manager.Play(0.5f);
    const Quat halfway = glm::angleAxis(glm::radians(45.f), Vec3{0, 1, 0});
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared; 1 means equal.
    EXPECT_NEAR(std::abs(glm::dot(object.transform().localRotation(), halfway)), 1.f, 1e-5f);
}

// A fraction of 2 gives the second pose's x of 10 where an unclamped blend would give 20, and -1
// gives the first pose's 0. The time is blended like the other values: halfway between 0 and 2 is
// 1.
TEST(RecorderParam, LerpClampsTheFraction) {
    const TransformRecorder::Param a{0, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}};
    const TransformRecorder::Param b{2, {10, 0, 0}, {0, 0, 0, 1}, {3, 3, 3}};
    EXPECT_EQ(TransformRecorder::Param::Lerp(a, b, -1).position.x, 0.f);
    EXPECT_EQ(TransformRecorder::Param::Lerp(a, b, 2).position.x, 10.f);
    const auto half = TransformRecorder::Param::Lerp(a, b, 0.5f);
    EXPECT_EQ(half.time, 1.f);
    EXPECT_EQ(half.scale, Vec3(2));
}

// Counts the starts of forced playback on its object.
class PlayListener final : public Component, public TransformRecorder::IPlayEvent {
public:
    ENGINE_COMPONENT(PlayListener)
    void StartPlay() override { ++starts; }
    int starts = 0;
};

// Each round builds a fresh object, since a forced start changes its components. Without force the
// bodies stay dynamic, animator and agent stay enabled and no listener is called.
TEST_F(Recorder, ForcedPlaybackTakesTheObjectFromPhysicsAnimationAndNavigation) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        SceneObject& object = world.CreateObject("Walker");
        auto& body = object.AddComponent<RigidBody>();
        auto& body2D = object.AddComponent<RigidBody2D>();
        auto& animator = object.AddComponent<Animator>();
        auto& agent = object.AddComponent<NavigationAgent>();
        auto& listener = object.AddComponent<PlayListener>();
        // A manager of its own for each round, so that StartPlay reaches only this round's
        // recorder. The recorder has no history, and starting playback does not need one.
        TransformRecorder::Manager own;
        own.AddRecorder(object.AddComponent<TransformRecorder>());
        own.StartPlay(force);
        EXPECT_EQ(body.isKinematic(), force);
        EXPECT_EQ(body2D.isKinematic(), force);
        EXPECT_EQ(animator.enabled(), !force);
        EXPECT_EQ(agent.enabled(), !force);
        EXPECT_EQ(listener.starts, force ? 1 : 0);
    }
}

// The walk is depth first, so A's child comes before B, and an inactive object gets no recorder.
TEST_F(Recorder, RecordersGoOnTheObjectAndItsActiveDescendants) {
    SceneObject& root = world.CreateObject("Root");
    SceneObject& a = world.CreateObject("A", &root.transform());
    world.CreateObject("B", &root.transform());
    world.CreateObject("Grandchild", &a.transform());
    world.CreateObject("Hidden", &root.transform()).SetActive(false);
    root.AddComponent<TransformRecorder>();  // one already there: another is added

    const auto added = TransformRecorder::AddRecorderSelfAndChildren(root.transform());
    std::vector<std::string> names;
    for (const TransformRecorder* r : added) names.push_back(r->sceneObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Root", "A", "Grandchild", "B"}));

    // Four recorders were just added and one was on the root before, so five are found. The second
    // search finds the same five, already known to the manager, and returns 0.
    EXPECT_EQ(manager.FindRecorders(root, false), 5);
    EXPECT_EQ(manager.FindRecorders(root, false), 0);
    EXPECT_EQ(manager.size(), 5u);
}

TEST_F(Recorder, TheManagerRecordsClearsAndForgetsTogether) {
    SceneObject& first = world.CreateObject("First");
    SceneObject& second = world.CreateObject("Second");
    TransformRecorder& one = Recorded(first);
    auto& two = second.AddComponent<TransformRecorder>();
    EXPECT_TRUE(manager.AddRecorder(two));
    EXPECT_FALSE(manager.AddRecorder(two));
    // Reaches both recorders: the first goes from its three records to four, the second gets its
    // first one.
    manager.Record(3);
    EXPECT_EQ(one.history().size(), 4u);
    EXPECT_EQ(two.history().size(), 1u);

    manager.StartPlay(false);
    // Past the last record, which moves the play index away from 0. Without this step the check
    // for 0 after ClearHistory would prove nothing.
    manager.Play(5);
    manager.ClearHistory();
    EXPECT_TRUE(one.history().empty());
    EXPECT_EQ(one.lastPlayIndex(), 0);

    // Empties the manager's list, while the recorders stay on their objects. That is why the
    // record at time 4 reaches neither of them.
    manager.Format();
    EXPECT_EQ(manager.size(), 0u);
    world.Destroy(second);  // forgotten, so playing on is safe
    manager.Record(4);
    EXPECT_TRUE(one.history().empty());
}

// ---- The keeper ----

class Keeper : public testing::Test {
protected:
    void Frames(int count) {
        // A 64th of a second is exact in binary, so the frames add up without rounding: 32 of them
        // are exactly 0.5 s.
        for (int i = 0; i < count; ++i) world.RunFrame(1.f / 64.f);
    }
    World world;
};

TEST_F(Keeper, WithoutChildrenThereIsNothingToKeepOrTween) {
    auto& keeper = world.CreateObject("Keeper").AddComponent<TransformKeeper>();
    keeper.SaveChildren();
    EXPECT_TRUE(keeper.records().empty());
    EXPECT_TRUE(keeper.Back(0.5f, Ease::OutBack).empty());
}

TEST_F(Keeper, BackTweensEveryKeptChildToItsPoseWithoutOvershoot) {
    SceneObject& root = world.CreateObject("Keeper");
    // Away from the origin, so that a pose kept in world space would differ from the local one
    // expected below.
    root.transform().SetLocalPosition({5, 5, 5});
    auto& keeper = root.AddComponent<TransformKeeper>();
    Transform& a = world.CreateObject("A", &root.transform()).transform();
    Transform& b = world.CreateObject("B", &a).transform();
    world.CreateObject("Hidden", &root.transform()).SetActive(false);
    a.SetLocalPosition({1, 0, 0});
    b.SetLocalPosition({0, 2, 0});
    b.SetLocalRotation(glm::angleAxis(glm::radians(30.f), Vec3{0, 0, 1}));
    b.SetLocalScale({2, 2, 2});
    keeper.SaveChildren();
    // A and its child B are kept, parent first. The inactive child is left out.
    ASSERT_EQ(keeper.records().size(), 2u);
    std::vector<Transform*> kept;
    for (Transform& t : keeper.GetTransforms()) kept.push_back(&t);
    EXPECT_EQ(kept, (std::vector<Transform*>{&a, &b}));

    // Knocked about, then sent back.
    a.SetLocalPosition({-3, 0, 0});
    b.SetLocalPosition({0, -4, 0});
    b.SetLocalRotation(Quat{1, 0, 0, 0});
    b.SetLocalScale({1, 1, 1});
    // OutBack by itself runs past its target before it settles. The loop below checks every frame
    // that A, coming from -3, does not pass 1 and that B, coming from -4, does not pass 2.
    EXPECT_EQ(keeper.Back(0.5f, Ease::OutBack).size(), 2u);
    // 40 frames are 0.625 s, longer than the 0.5 s tween, so the poses after the loop are final.
    // They are compared exactly, apart from the rotation.
    for (int frame = 0; frame < 40; ++frame) {
        Frames(1);
        ASSERT_LE(a.localPosition().x, 1.f + 1e-5f) << "frame " << frame;
        ASSERT_LE(b.localPosition().y, 2.f + 1e-5f) << "frame " << frame;
    }
    EXPECT_EQ(a.localPosition(), (Vec3{1, 0, 0}));
    EXPECT_EQ(b.localPosition(), (Vec3{0, 2, 0}));
    EXPECT_EQ(b.localScale(), (Vec3{2, 2, 2}));
    EXPECT_NEAR(
        std::abs(glm::dot(b.localRotation(), glm::angleAxis(glm::radians(30.f), Vec3{0, 0, 1}))),
        1.f, 1e-5f);
}

}  // namespace
