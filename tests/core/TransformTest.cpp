/*
 * Checks the transform tree: how local poses combine into world poses, how parents and siblings
 * change, and how angles read back. The later tests cover the cached world pose and the two
 * counters that report changes. They read a pose, change something at or above it and read again,
 * so the order of reads and writes is part of what they test. Expected positions are small sums
 * that can be followed by hand.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/World.h"

using namespace engine;

namespace {
::testing::AssertionResult Near(Vec3 a, Vec3 b, float eps = 1e-4f) {
    // Compares each component on its own. The result carries both vectors, so a failed check
    // prints them.
    if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}
}  // namespace

TEST(Transform, WorldPoseComposesThroughParents) {
    World world;
    Transform& parent = world.CreateObject("Parent").transform();
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    Transform& child = world.CreateObject("Child", &parent).transform();
    child.SetLocalPosition({0, 0, 1});
    // Yaw 90 turns +z into +x; scale 2 doubles it.
    EXPECT_TRUE(Near(child.position(), {12, 0, 0}));
    EXPECT_TRUE(Near(child.forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(child.lossyScale(), {2, 2, 2}));
    EXPECT_TRUE(Near(parent.InverseTransformPoint(child.position()), {0, 0, 1}));
    // A direction ignores the parent's scale and keeps length 1, while the vector on the next line
    // takes the scale and comes out with length 2.
    EXPECT_TRUE(Near(parent.TransformDirection({0, 0, 1}), {1, 0, 0}));
    EXPECT_TRUE(Near(parent.TransformVector({0, 0, 1}), {2, 0, 0}));

    child.SetPosition({10, 5, 0});
    EXPECT_TRUE(Near(child.position(), {10, 5, 0}));
    // The child is 5 above its parent in world units. Yaw leaves y alone and the parent's scale of
    // 2 halves it, so the local y is 2.5.
    EXPECT_TRUE(Near(child.localPosition(), {0, 2.5f, 0}));
}

TEST(Transform, ReparentingKeepsWorldPoseOrLocalValues) {
    World world;
    Transform& a = world.CreateObject("A").transform();
    a.SetLocalPosition({5, 0, 0});
    Transform& b = world.CreateObject("B").transform();
    b.SetLocalPosition({1, 2, 3});

    // With true the world pose stays and the local one is worked out again: 1 - 5 = -4.
    b.SetParent(&a, true);
    EXPECT_TRUE(Near(b.position(), {1, 2, 3}));
    EXPECT_TRUE(Near(b.localPosition(), {-4, 2, 3}));

    // With false the local values stay. Without a parent (-4, 2, 3) becomes the world position,
    // and back under a it gives 5 - 4 = 1 again.
    b.SetParent(nullptr, false);
    EXPECT_TRUE(Near(b.position(), {-4, 2, 3}));
    b.SetParent(&a, false);
    EXPECT_TRUE(Near(b.position(), {1, 2, 3}));
    EXPECT_EQ(b.parent(), &a);
    EXPECT_EQ(a.childCount(), 1);
}

TEST(Transform, RefusesAParentInsideItself) {
    World world;
    Transform& a = world.CreateObject("A").transform();
    Transform& b = world.CreateObject("B", &a).transform();
    // b is a child of a, so this would close a loop in which a walk up the parents never ends.
    EXPECT_THROW(a.SetParent(&b), InvalidArgumentError);
    EXPECT_THROW(a.SetParent(&a), InvalidArgumentError);
}

TEST(Transform, SiblingOrderAndLookup) {
    World world;
    Transform& root = world.CreateObject("Root").transform();
    for (const char* name : {"x", "y", "z"}) world.CreateObject(name, &root);
    // The reference stays with the transform called x, not with index 0, so it can still be used
    // after the order changes.
    Transform& x = root.GetChild(0);
    x.SetAsLastSibling();
    EXPECT_EQ(root.GetChild(0).sceneObject().name(), "y");
    EXPECT_EQ(x.GetSiblingIndex(), 2);
    x.SetSiblingIndex(-5);  // clamped
    EXPECT_EQ(x.GetSiblingIndex(), 0);
    // There are three children, so index 3 is one past the end.
    EXPECT_THROW((void)root.GetChild(3), IndexOutOfRangeError);
    world.CreateObject("leaf", root.Find("z"));
    // A slash steps down one level. A path that leads nowhere gives null rather than an error.
    EXPECT_NE(root.Find("z/leaf"), nullptr);
    EXPECT_EQ(root.Find("z/none"), nullptr);
}

TEST(Transform, LookAtPointsForwardAtTheTarget) {
    World world;
    Transform& eye = world.CreateObject("Eye").transform();
    eye.SetPosition({0, 10, 0});
    eye.LookAt({0, 0, 10});
    // From (0, 10, 0) to (0, 0, 10) the difference is (0, -10, 10).
    EXPECT_TRUE(Near(eye.forward(), glm::normalize(Vec3{0, -10, 10})));
    EXPECT_NEAR(eye.right().y, 0.f, 1e-5f);  // no roll
}

struct EulerCase {
    const char* name;
    Vec3 degrees;
};

// Runs one test for each row of angles.
class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, QuaternionGivesBackTheSameRotation) {
    const Quat q = QuatFromEulerDegrees(GetParam().degrees);
    const Quat back = QuatFromEulerDegrees(EulerDegreesFromQuat(q));
    // Compares rotations, not angles, because different angles can describe the same one. q and -q
    // also mean the same rotation, so the sign of the dot product does not matter.
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.f, 1e-5f);
}

// StraightDown is the hard case: at pitch 90, yaw and roll turn about the same axis, so the
// original split between them cannot be recovered.
INSTANTIATE_TEST_SUITE_P(
    Angles, EulerRoundTrip,
    ::testing::Values(EulerCase{"Zero", {0, 0, 0}}, EulerCase{"Yaw", {0, 90, 0}},
                      EulerCase{"Pitch", {45, 0, 0}}, EulerCase{"Roll", {0, 0, 30}},
                      EulerCase{"Mixed", {20, 130, -60}}, EulerCase{"StraightDown", {90, 40, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Transform, EulerAnglesReadBackInDegrees) {
    World world;
    Transform& t = world.CreateObject("T").transform();
    t.SetEulerAngles({30, 45, 10});
    EXPECT_TRUE(Near(t.eulerAngles(), {30, 45, 10}, 1e-3f));
    // Angles read back from 0 up to 360, so -90 returns as 270.
    t.SetEulerAngles({0, -90, 0});
    EXPECT_TRUE(Near(t.eulerAngles(), {0, 270, 0}, 1e-3f));
}

TEST(Transform, GlobalChangeCountGrowsWithEveryChangeOfAnyTransform) {
    World world;
    Transform& a = world.CreateObject("A").transform();
    Transform& b = world.CreateObject("B").transform();
    // The count is static and shared by all transforms, so only its growth is compared, not its
    // value.
    auto last = Transform::globalChangeCount();
    // Each call also moves the mark forward, so it reports only what has changed since the call
    // before.
    auto grew = [&] {
        const auto now = Transform::globalChangeCount();
        const bool result = now > last;
        last = now;
        return result;
    };
    a.SetLocalPosition({1, 0, 0});
    EXPECT_TRUE(grew());
    b.SetLocalScale({2, 2, 2});
    EXPECT_TRUE(grew());
    b.SetParent(&a);
    EXPECT_TRUE(grew()) << "re-parenting counts as a change";
    const auto settled = Transform::globalChangeCount();
    (void)a.position();
    // Reading a pose may fill the cache but must not count as a change.
    EXPECT_EQ(Transform::globalChangeCount(), settled);
}

// World poses are cached: a change anywhere above must reach every descendant that was read
// before, however deep, and after a re-parent.
TEST(Transform, CachedWorldPoseFollowsChangesAbove) {
    World world;
    Transform& root = world.CreateObject("Root").transform();
    Transform& middle = world.CreateObject("Middle", &root).transform();
    Transform& leaf = world.CreateObject("Leaf", &middle).transform();
    leaf.SetLocalPosition({0, 0, 1});
    EXPECT_TRUE(Near(leaf.position(), {0, 0, 1}));  // all three cached now

    root.SetLocalPosition({3, 0, 0});
    EXPECT_TRUE(Near(leaf.position(), {3, 0, 1}));
    middle.SetLocalEulerAngles({0, 90, 0});
    // Middle's yaw turns the leaf's offset (0, 0, 1) into (1, 0, 0), and the root adds 3.
    EXPECT_TRUE(Near(leaf.position(), {4, 0, 0}));
    EXPECT_TRUE(Near(leaf.forward(), {1, 0, 0}));
    root.SetLocalScale({2, 2, 2});
    // The root's scale doubles the offset of 1, so x is 3 + 2 = 5.
    EXPECT_TRUE(Near(leaf.TransformPoint({0, 0, 0}), {5, 0, 0}));

    // Read the middle only, then move the root twice: the leaf, never read in between, follows.
    (void)middle.position();
    // The first move finds the leaf's pose already out of date. The second must still reach it,
    // giving x 0 + 2 and y 1.
    root.SetLocalPosition({0, 0, 0});
    root.SetLocalPosition({0, 1, 0});
    EXPECT_TRUE(Near(leaf.position(), {2, 1, 0}));

    Transform& other = world.CreateObject("Other").transform();
    other.SetLocalPosition({0, 10, 0});
    (void)other.position();
    // Middle keeps its local values and its yaw but loses the root's scale, so the leaf's offset
    // is 1 again, now above y 10.
    middle.SetParent(&other, false);
    EXPECT_TRUE(Near(leaf.position(), {1, 10, 0}));
    other.SetLocalPosition({0, 20, 0});
    EXPECT_TRUE(Near(leaf.position(), {1, 20, 0}));
}

// What physics relies on to sync only what moved: the world version changes with every change
// of the pose, from this transform or above, and stays while nothing moves.
TEST(Transform, WorldVersionChangesWhenThePoseMayHaveChanged) {
    World world;
    Transform& root = world.CreateObject("Root").transform();
    Transform& child = world.CreateObject("Child", &root).transform();
    Transform& sibling = world.CreateObject("Sibling", &root).transform();
    auto last = child.worldVersion();
    // Tests for a different version, not a larger one, and remembers it for the next call.
    auto changed = [&] {
        const auto now = child.worldVersion();
        const bool result = now != last;
        last = now;
        return result;
    };
    EXPECT_FALSE(changed());
    (void)child.position();
    EXPECT_FALSE(changed()) << "reading is no change";
    sibling.SetLocalPosition({1, 0, 0});
    EXPECT_FALSE(changed()) << "a sibling's move is not the child's";
    child.SetLocalPosition({1, 0, 0});
    EXPECT_TRUE(changed());
    root.SetLocalRotation(QuatFromEulerDegrees({0, 45, 0}));
    EXPECT_TRUE(changed());
    // No version is read between these two changes, so a mark that merely flips back and forth
    // would end where it began.
    root.SetLocalScale({2, 2, 2});
    root.SetLocalScale({3, 3, 3});
    EXPECT_TRUE(changed()) << "two changes unread in between still count";
    child.SetParent(nullptr);
    EXPECT_TRUE(changed()) << "a re-parent counts";
}
