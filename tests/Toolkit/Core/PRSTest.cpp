/*
 * Checks records of position, rotation and scale: blending two of them, reading and writing them
 * on transforms in local or world space, and tweening a transform towards one. Tweens move only
 * when the fixture runs frames, whose length is an exact binary fraction, so tests can stop at an
 * exact point of a tween. World records use world position and rotation but keep the local scale.
 * The last tests cover records with absent parts and records saved as component fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenShortcuts.h"
#include "src/Toolkit/Core/PRS.h"

using namespace engine;
using Olvarn::NullablePRS;
using Olvarn::PRS;
using Olvarn::PRSExtensions;

namespace {

// 16 frames are exactly 0.25 s and 32 are 0.5 s. A step of 1/60 would gather rounding and could
// end a tween a frame early or late.
constexpr float kDelta = 1.f / 64.f;  // frame times add up exactly

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same rotation (q and -q are the same one).
void ExpectSameRotation(Quat actual, Quat expected, float tolerance = 1e-5f) {
    // The dot product of two unit quaternions is 1 or -1 when they are the same turn, so the sign
    // is dropped.
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.f, tolerance);
}

struct PoseFixture : ::testing::Test {
    World world;
    // Collects what is logged during the test, which lets a test look for an error raised inside a
    // frame.
    LogCapture log;

    Transform& Make(const char* name, Transform* parent = nullptr) {
        return world.CreateObject(name, parent).transform();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(kDelta);
    }
};

// The two ends used for most blends. They differ in every part, so a part left out of a blend
// shows up.
const PRS kA{{1, 2, 3}, QuatFromEulerDegrees({0, 10, 0}), {1, 1, 1}};
const PRS kB{{5, -2, 7}, QuatFromEulerDegrees({0, 170, 20}), {3, 0.5f, 2}};

// A component that keeps poses as saved settings.
class PoseHolder final : public Component {
public:
    ENGINE_COMPONENT(PoseHolder)
    void VisitFields(FieldVisitor& v) override {
        // The fields named here are the ones that count as settings and go along when the object
        // is copied.
        v("_pose", _pose);
        v("_poses", _poses);
    }
    PRS _pose;
    std::vector<PRS> _poses;
};

}  // namespace

// The rotation is all zeros too, which is not the identity, so a default record is not a neutral
// pose.
TEST(PRS, ADefaultRecordIsAllZeros) {
    const PRS record;
    EXPECT_EQ(record.position, Vec3(0));
    EXPECT_EQ(record.rotation, Quat(0, 0, 0, 0));
    EXPECT_EQ(record.scale, Vec3(0));
}

// Fractions below 0 or above 1 act as 0 or 1. Position and scale must then equal the end exactly,
// while rotation is compared as a turn.
TEST(PRS, LerpClampsTheFractionSoTheEndsAreExact) {
    for (float t : {-3.f, -0.001f, 0.f}) {
        const PRS r = PRS::Lerp(kA, kB, t);
        EXPECT_EQ(r.position, kA.position) << t;
        EXPECT_EQ(r.scale, kA.scale) << t;
        ExpectSameRotation(r.rotation, kA.rotation);
    }
    for (float t : {1.f, 1.001f, 7.f}) {
        const PRS r = PRS::Lerp(kA, kB, t);
        EXPECT_EQ(r.position, kB.position) << t;
        EXPECT_EQ(r.scale, kB.scale) << t;
        ExpectSameRotation(r.rotation, kB.rotation);
    }
}

// For x, (1 + 5) / 2 = 3, and for the y scale, (1 + 0.5) / 2 = 0.75. The rotation must have length
// 1, and halfway from 0 to 90 degrees must be 45.
TEST(PRS, LerpAtOneHalfGivesTheMidpointsAndANormalisedRotation) {
    const PRS r = PRS::Lerp(kA, kB, 0.5f);
    ExpectNear(r.position, {3, 0, 5});
    ExpectNear(r.scale, {2, 0.75f, 1.5f});
    EXPECT_NEAR(glm::length(r.rotation), 1.f, 1e-6f);
    const PRS turn{{}, QuatFromEulerDegrees({0, 0, 0}), {}};
    const PRS turned{{}, QuatFromEulerDegrees({0, 90, 0}), {}};
    EXPECT_NEAR(EulerDegreesFromQuat(PRS::Lerp(turn, turned, 0.5f).rotation).y, 45.f, 1e-3f);
}

// The parent is moved, turned and scaled unevenly, so mixing up local and world values anywhere in
// the round trip would shift the child.
TEST_F(PoseFixture, ALocalRecordPutBackLeavesAChildOfAMovedTurnedScaledParentWhereItWas) {
    Transform& parent = Make("Parent");
    parent.SetPosition({4, -1, 2});
    parent.SetRotation(QuatFromEulerDegrees({15, 40, -5}));
    parent.SetLocalScale({2, 3, 0.5f});
    Transform& child = Make("Child", &parent);
    child.SetLocalPosition({1, 2, 3});
    child.SetLocalRotation(QuatFromEulerDegrees({0, 30, 0}));
    child.SetLocalScale({0.5f, 1, 2});
    const Vec3 worldBefore = child.position();
    const PRS record = PRSExtensions::GetLocalPRS(child);
    EXPECT_EQ(record.position, Vec3(1, 2, 3));
    PRSExtensions::SetLocal(child, record);
    const PRS after = PRSExtensions::GetLocalPRS(child);
    EXPECT_EQ(after.position, record.position);
    EXPECT_EQ(after.scale, record.scale);
    ExpectSameRotation(after.rotation, record.rotation, 1e-6f);
    ExpectNear(child.position(), worldBefore, 1e-6f);
}

// The record holds scale (1, 2, 1) though its object appears twice as large. Under the parent of
// scale 3 the same local scale shows as (3, 6, 3), so the visible size changes with the parent.
TEST_F(PoseFixture, AWorldRecordKeepsTheLocalScaleNotTheVisibleSize) {
    Transform& small = Make("Small");
    small.SetLocalScale(Vec3(2));
    Transform& big = Make("Big");
    big.SetLocalScale(Vec3(3));
    big.SetPosition({10, 0, 0});
    Transform& a = Make("A", &small);
    a.SetPosition({1, 1, 1});
    a.SetRotation(QuatFromEulerDegrees({0, 45, 0}));
    a.SetLocalScale({1, 2, 1});
    Transform& b = Make("B", &big);
    const PRS record = PRSExtensions::GetWorldPRS(a);
    EXPECT_EQ(record.scale, Vec3(1, 2, 1));
    PRSExtensions::SetWorld(b, record);
    ExpectNear(b.position(), {1, 1, 1});
    ExpectSameRotation(b.rotation(), a.rotation());
    EXPECT_EQ(b.localScale(), Vec3(1, 2, 1));
    ExpectNear(b.lossyScale(), {3, 6, 3});
}

TEST_F(PoseFixture, ALocalPoseTweenMovesThePoseTogetherAndEndsOnTheRecord) {
    Transform& t = Make("Piece");
    PRSExtensions::SetLocal(t, kA);
    int completes = 0;
    Tween tween = PRSExtensions::DOLocalPRS(t, kB, 0.25f).OnComplete([&] { ++completes; });
    EXPECT_EQ(PRSExtensions::GetLocalPRS(t), kA) << "nothing moves inside the call";
    // 8 frames are 0.125 s of 0.25 s. Out-quad gives 1 - (1 - 0.5)² = 0.75, so all three parts
    // must match a blend at that fraction.
    Frames(8);  // half way; the default easing (out-quad) is three quarters of the way there
    const PRS expected = PRS::Lerp(kA, kB, 0.75f);
    ExpectNear(t.localPosition(), expected.position, 1e-4f);
    ExpectNear(t.localScale(), expected.scale, 1e-4f);
    ExpectSameRotation(t.localRotation(), expected.rotation, 1e-4f);
    Frames(8);
    // At the end position and scale are compared exactly: the last update has to land on the
    // record, not close to it.
    EXPECT_EQ(t.localPosition(), kB.position);
    EXPECT_EQ(t.localScale(), kB.scale);
    ExpectSameRotation(t.localRotation(), kB.rotation);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(tween.IsActive());
}

// Out-back easing runs past 1 before it settles. As the blend clamps its fraction, z stops at 10
// and does not go beyond it.
TEST_F(PoseFixture, AnOvershootingEasingStopsAtTheTarget) {
    Transform& t = Make("Piece");
    PRSExtensions::DOLocalPRS(t, PRS{{0, 0, 10}, Quat(1, 0, 0, 0), Vec3(1)}, 0.5f)
        .SetEase(Ease::OutBack);
    float farthest = 0;
    // 40 frames are 0.625 s, longer than the tween, and each one is looked at to catch a brief
    // overshoot.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        farthest = std::max(farthest, t.localPosition().z);
    }
    EXPECT_EQ(farthest, 10.f);
}

// With the parent moved and turned, writing the goal as local values would end somewhere else.
// Only the scale is local.
TEST_F(PoseFixture, AWorldPoseTweenReachesTheWorldPoseUnderAMovedParent) {
    Transform& parent = Make("Parent");
    parent.SetPosition({0, 5, 0});
    parent.SetRotation(QuatFromEulerDegrees({0, 90, 0}));
    Transform& t = Make("Walker", &parent);
    const PRS goal{{3, 0, 3}, QuatFromEulerDegrees({0, 180, 0}), {1, 2, 1}};
    PRSExtensions::DOWorldPRS(t, goal, 0.25f);
    Frames(16);
    ExpectNear(t.position(), goal.position, 1e-4f);
    ExpectSameRotation(t.rotation(), goal.rotation);
    EXPECT_EQ(t.localScale(), goal.scale);
}

// The starting pose is taken when the tween is made, not when its delay ends, so changes made in
// between are overwritten.
TEST_F(PoseFixture, ADelayedPoseTweenStartsFromThePoseSampledAtTheCall) {
    Transform& t = Make("Piece");
    PRSExtensions::DOLocalPRS(t, PRS{{0, 0, 8}, Quat(1, 0, 0, 0), Vec3(1)}, 0.5f)
        .SetDelay(0.25f)
        .SetEase(Ease::Linear);
    // The delay lasts 16 frames. The move comes at frame 8, and the jump back is seen at frame 16.
    // Another 16 frames are half of the 0.5 s, so z is 4.
    Frames(8);
    t.SetLocalPosition({100, 0, 0});  // moved during the delay
    Frames(8);
    EXPECT_EQ(t.localPosition(), Vec3(0)) << "jumps back to the sampled pose on its first update";
    Frames(16);
    ExpectNear(t.localPosition(), {0, 0, 4});
}

// At frame 16 the first tween writes x 10 and ends, but the second writes the whole position after
// it in the same frame, which puts x back to 0.
TEST_F(PoseFixture, TwoPoseTweensOnOneTransformBothWriteAndTheLaterOneWins) {
    Transform& t = Make("Piece");
    Tween first = PRSExtensions::DOLocalPRS(t, PRS{{10, 0, 0}, Quat(1, 0, 0, 0), Vec3(1)}, 0.25f);
    Tween second = PRSExtensions::DOLocalPRS(t, PRS{{0, 10, 0}, Quat(1, 0, 0, 0), Vec3(1)}, 0.5f);
    Frames(16);
    EXPECT_FALSE(first.IsActive()) << "neither stops the other";
    EXPECT_TRUE(second.IsActive());
    EXPECT_EQ(t.localPosition().x, 0.f);
    EXPECT_GT(t.localPosition().y, 0.f);
}

// Killing tweens by transform finds none here. Code that needs to stop a pose tween must keep the
// Tween it was given.
TEST_F(PoseFixture, APoseTweenIsNotLinkedToItsTransform) {
    Transform& t = Make("Piece");
    Tween tween = PRSExtensions::DOLocalPRS(t, kB, 0.25f);
    EXPECT_EQ(KillTweensOf(t), 0);
    EXPECT_TRUE(tween.IsActive());
    Frames(16);
    EXPECT_EQ(t.localPosition(), kB.position);
}

// The tween outlives the object and fails on its next update. The error is logged once and the
// tween ends, while the frame itself carries on.
TEST_F(PoseFixture, DestroyingTheObjectMakesTheNextUpdateFailWithTheDestroyedObjectError) {
    Transform& t = Make("Piece");
    Tween tween = PRSExtensions::DOLocalPRS(t, kB, 0.25f);
    Frames(2);
    world.Destroy(t.sceneObject());
    Frames(1);
    EXPECT_FALSE(tween.IsActive());
    ASSERT_EQ(log.Count(LogLevel::Exception), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "destroyed"));
}

// The refusal comes from the call itself, before any frame is run.
TEST_F(PoseFixture, ANegativeDurationIsRefused) {
    Transform& t = Make("Piece");
    EXPECT_THROW(PRSExtensions::DOLocalPRS(t, kB, -1), InvalidArgumentError);
}

// Absent parts are skipped rather than set to zero or identity. Position and rotation go to the
// world pose, scale to the local one.
TEST_F(PoseFixture, NullablePartsThatAreAbsentLeaveTheTransformAsItIs) {
    Transform& parent = Make("Parent");
    parent.SetLocalScale(Vec3(2));
    Transform& t = Make("Effect", &parent);
    const Quat turned = QuatFromEulerDegrees({0, 30, 0});
    t.SetRotation(turned);
    t.SetLocalScale({1, 2, 3});
    NullablePRS({4, 5, 6}).Set(t);
    ExpectNear(t.position(), {4, 5, 6});
    ExpectSameRotation(t.rotation(), turned);
    EXPECT_EQ(t.localScale(), Vec3(1, 2, 3));

    const Quat other = QuatFromEulerDegrees({0, 0, 90});
    NullablePRS(std::nullopt, other, Vec3(0.5f)).Set(t);
    ExpectNear(t.position(), {4, 5, 6});
    ExpectSameRotation(t.rotation(), other);
    EXPECT_EQ(t.localScale(), Vec3(0.5f)) << "the scale is local, not world";
}

TEST(NullablePRS, EachConstructorSetsExactlyThePartsItTakes) {
    const Vec3 p{1, 2, 3};
    const Quat r = QuatFromEulerDegrees({0, 90, 0});
    const Vec3 s{2, 2, 2};
    // A record with the parts it is expected to hold. The combinations run from one part to none.
    struct Row {
        NullablePRS record;
        bool position, rotation, scale;
    };
    const Row rows[] = {
        {NullablePRS(p), true, false, false},
        {NullablePRS(p, r), true, true, false},
        {NullablePRS(p, r, s), true, true, true},
        {NullablePRS(std::nullopt, std::nullopt, s), false, false, true},
        {NullablePRS(std::nullopt, std::nullopt, std::nullopt), false, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.record.position().has_value(), row.position);
        EXPECT_EQ(row.record.rotation().has_value(), row.rotation);
        EXPECT_EQ(row.record.scale().has_value(), row.scale);
        // Checks the values as well as their presence. The fallbacks differ from p, r and s, so an
        // absent part cannot pass for a present one.
        EXPECT_EQ(row.record.position().value_or(Vec3(-1)), row.position ? p : Vec3(-1));
        EXPECT_EQ(row.record.rotation().value_or(Quat(0, 0, 0, 0)),
                  row.rotation ? r : Quat(0, 0, 0, 0));
        EXPECT_EQ(row.record.scale().value_or(Vec3(-1)), row.scale ? s : Vec3(-1));
    }
}

// Copying the object must carry over both the single record and the list, each with its values
// intact.
TEST_F(PoseFixture, RecordsAreSavedSettingsAloneAndInListsAndCopiedWithTheObject) {
    SceneObject& original = world.CreateObject("Keeper");
    PoseHolder& holder = original.AddComponent<PoseHolder>();
    holder._pose = kA;
    holder._poses = {kA, kB};
    const PoseHolder& copy = *world.Instantiate(original).GetComponent<PoseHolder>();
    EXPECT_EQ(copy._pose, kA);
    EXPECT_EQ(copy._poses, (std::vector<PRS>{kA, kB}));
}
