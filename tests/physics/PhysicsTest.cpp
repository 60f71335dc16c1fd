/*
 * Builds small scenes and compares what the physics engine reports with positions worked out by
 * hand. Each test makes one World of its own, and the Physics queries take no world argument, so
 * the scene in that World is what they search. Ray, overlap and bounds tests query straight after
 * a change, without running a frame, and so also prove that changes are seen at once. Contact,
 * body and joint tests advance time with RunFrame and then read transforms, velocities or the
 * counters that ContactLog gathers through its hooks. Distances and heights in the expectations
 * follow from the sizes and positions given to the boxes, so changing one means recomputing the
 * other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"

using namespace engine;

namespace {

// Layer indices, not masks: a query mask is built with 1u << index, so they must stay distinct and
// below 32.
constexpr int kGround = 20, kBlock = 21, kSensor = 22;
constexpr float kFrame = 1.f / 60.f;

// Size is the full edge length, so a box at y 2 with size 1 spans 1.5 to 2.5. The collider is
// returned rather than the object; callers reach the object through sceneObject().
BoxCollider& AddBox(World& world, const char* name, Vec3 position, Vec3 size, int layer,
                    Transform* parent = nullptr) {
    SceneObject& object = world.CreateObject(name, parent);
    object.SetLayer(layer);
    object.transform().SetPosition(position);
    auto& box = object.AddComponent<BoxCollider>();
    box.SetSize(size);
    return box;
}

// Starts at y 10 and points straight down with unit length, so a hit at distance d lies at y 10 -
// d.
const Ray kDown{{0, 10, 0}, {0, -1, 0}};

// Counts the contact hooks its object receives.
class ContactLog final : public Component {
public:
    ENGINE_COMPONENT(ContactLog)
    void OnTriggerBegin(Collider& other) override {
        ++triggerBegins;
        // The name is copied into a string, so it can still be read after the other object has
        // gone.
        lastOther = other.sceneObject().name();
        // Switches the object off from inside its own hook, while the engine is still delivering
        // contacts.
        if (deactivateOnTrigger) sceneObject().SetActive(false);
    }
    void OnTriggerEnd(Collider&) override { ++triggerEnds; }
    void OnCollisionBegin(const Collision& collision) override {
        ++collisionBegins;
        // Keeps the latest collision only. Its collider is a pointer, so read it while the other
        // object still exists.
        lastCollision = collision;
    }
    void OnCollisionEnd(const Collision&) override { ++collisionEnds; }
    // Nothing resets these counters, so expectations made later in a test are running totals.
    int triggerBegins = 0, triggerEnds = 0, collisionBegins = 0, collisionEnds = 0;
    bool deactivateOnTrigger = false;
    std::string lastOther;
    Collision lastCollision;
};

}  // namespace

TEST(Raycast, NearestHitAcrossLayersAndMasks) {
    World world;
    AddBox(world, "Ground", {0, 0, 0}, {10, 1, 10}, kGround);
    AddBox(world, "Block", {0, 2, 0}, {1, 1, 1}, kBlock);

    struct Case {
        const char* name;
        LayerMask mask;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    // The block's top is at 2 + 0.5 = 2.5, which is 10 - 2.5 = 7.5 from the ray's start; the
    // ground's top at 0.5 gives 9.5.
    const Case cases[] = {
        {"AllLayersHitsTheTopmost", kAllLayers, "Block", 7.5f},
        {"GroundOnlySkipsTheBlock", 1u << kGround, "Ground", 9.5f},
        {"BothLayers", (1u << kGround) | (1u << kBlock), "Block", 7.5f},
        {"OtherLayerHitsNothing", 1u << kSensor, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool found = Physics::Raycast(kDown, hit, 100, c.mask);
        // Stops the test on a mismatch, because the checks below follow hit.collider, which means
        // something only after a hit.
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.collider->sceneObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.y, 10 - c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    }

    RaycastHit hit;
    // With a range of 7 the ray ends at y 3, half a unit above the block.
    EXPECT_FALSE(Physics::Raycast(kDown, hit, 7.f)) << "the block's top is 7.5 away";
    EXPECT_FALSE(Physics::Raycast({{0, 10, 0}, {0, 0, 0}}, hit)) << "a zero direction hits nothing";
    EXPECT_TRUE(Physics::Raycast({{0, 10, 0}, {0, -5, 0}}, hit))
        << "directions need no normalising";
    // The distance is in world units, not in multiples of the direction: with length 5 the latter
    // would give 1.5.
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);

    std::vector<RaycastHit> all;
    // Both boxes are returned, nearest first, and the order is part of what is checked.
    ASSERT_EQ(Physics::RaycastAll(kDown, all), 2);
    EXPECT_EQ(all[0].collider->sceneObject().name(), "Block");
    EXPECT_EQ(all[1].collider->sceneObject().name(), "Ground");
    EXPECT_LT(all[0].distance, all[1].distance);
}

TEST(Raycast, ARayStartingInsideAColliderDoesNotHitIt) {
    World world;
    AddBox(world, "Ground", {0, 0, 0}, {10, 1, 10}, kGround);
    // Spans y 0 to 4, so the ray from y 2 starts inside it. The ground's top at 0.5 is then the
    // first surface that counts, 2 - 0.5 = 1.5 away.
    AddBox(world, "Big", {0, 2, 0}, {4, 4, 4}, kBlock);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 2, 0}, {0, -1, 0}}, hit));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Ground");
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
}

TEST(Raycast, MaskFromLayerNames) {
    Layers::Define(kGround, "PhysicsTestGround");
    Layers::Define(kBlock, "PhysicsTestBlock");
    World world;
    AddBox(world, "Ground", {0, 0, 0}, {10, 1, 10}, kGround);
    AddBox(world, "Block", {0, 2, 0}, {1, 1, 1}, kBlock);
    RaycastHit hit;
    // The mask is looked up by name, so the names must be defined before this call. Block lies
    // nearer on the ray, so hitting Ground shows that the name gave the right bit.
    ASSERT_TRUE(Physics::Raycast(kDown, hit, 100, Layers::Mask({"PhysicsTestGround"})));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Ground");
}

// No frame is run anywhere in this test: every query must pick up the change made just before it.
TEST(Raycast, SeesMovesEnablingAndDisablingAtOnce) {
    World world;
    AddBox(world, "Ground", {0, 0, 0}, {10, 1, 10}, kGround);
    SceneObject& holder = world.CreateObject("Holder");
    BoxCollider& block = AddBox(world, "Block", {0, 2, 0}, {1, 1, 1}, kBlock, &holder.transform());
    RaycastHit hit;
    // Fills the shared hit as a side effect, so a check on hit after a call to nearest() reads
    // that call's result. A miss gives "-", which matches no object's name.
    auto nearest = [&] {
        return Physics::Raycast(kDown, hit) ? hit.collider->sceneObject().name() : std::string("-");
    };
    ASSERT_EQ(nearest(), "Block");

    block.SetEnabled(false);
    EXPECT_EQ(nearest(), "Ground") << "a disabled collider is ignored";
    block.SetEnabled(true);
    EXPECT_EQ(nearest(), "Block");

    block.sceneObject().SetActive(false);
    EXPECT_EQ(nearest(), "Ground") << "a collider on an inactive object is ignored";
    block.sceneObject().SetActive(true);

    // The block is half a unit wide on each side of its centre, so shifting it 5.5 along x takes
    // it well off the ray at x 0.
    holder.transform().SetPosition({5.5f, 0, 0});
    EXPECT_EQ(nearest(), "Ground") << "moving the parent moves the child's collider";
    holder.transform().SetPosition({0, 0, 0});
    EXPECT_EQ(nearest(), "Block");

    // Moves the shape within its object, to x 2.5 to 3.5, while the transform stays where it was.
    block.SetCenter({3, 0, 0});
    EXPECT_EQ(nearest(), "Ground") << "a new centre is seen at once";
    block.SetCenter({0, 0, 0});
    // Three times the height about y 2 puts the top at 2 + 1.5 = 3.5, hence the distance of 6.5.
    block.transform().SetLocalScale({1, 3, 1});
    ASSERT_EQ(nearest(), "Block");
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f) << "scale grows the box about its centre";

    world.Destroy(block.sceneObject());
    EXPECT_EQ(nearest(), "Ground") << "a destroyed collider is gone";
}

TEST(Raycast, TriggersPerTriggerHandling) {
    World world;
    AddBox(world, "Ground", {0, 0, 0}, {10, 1, 10}, kGround);
    // Its top at y 4 is above the ground, so it is the nearest hit unless triggers are left out.
    AddBox(world, "Sensor", {0, 3, 0}, {2, 2, 2}, kSensor).SetTrigger(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kDown, hit, 100, kAllLayers, TriggerHandling::Collide));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Sensor");
    ASSERT_TRUE(Physics::Raycast(kDown, hit, 100, kAllLayers, TriggerHandling::Ignore));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Ground");
    std::vector<RaycastHit> all;
    EXPECT_EQ(Physics::RaycastAll(kDown, all, 100, kAllLayers, TriggerHandling::Ignore), 1);
}

TEST(Colliders, ReportTheirWorldBoxes) {
    World world;
    BoxCollider& box = AddBox(world, "Box", {1, 2, 3}, {2, 4, 6}, kBlock);
    // Extents are half sizes: a box of 2 x 4 x 6 reports 1, 2 and 3.
    EXPECT_NEAR(box.bounds().extents.x, 1, 1e-4f);
    EXPECT_NEAR(box.bounds().extents.z, 3, 1e-4f);
    EXPECT_NEAR(box.bounds().center.y, 2, 1e-4f);

    // A quarter turn about y swaps the x and z extents, 1 and 3, and leaves the height alone.
    box.transform().SetEulerAngles({0, 90, 0});
    EXPECT_NEAR(box.bounds().extents.x, 3, 1e-3f) << "a turned box reports its world box";
    EXPECT_NEAR(box.bounds().extents.z, 1, 1e-3f);

    // The local centre is scaled along with the size: the offset of 1 becomes 2, so the world
    // centre is 2 + 2 = 4, and the half height of 2 becomes 4.
    box.SetCenter({0, 1, 0});
    box.transform().SetLocalScale({1, 2, 1});
    EXPECT_NEAR(box.bounds().center.y, 4, 1e-3f);
    EXPECT_NEAR(box.bounds().extents.y, 4, 1e-3f);

    SceneObject& ball = world.CreateObject("Ball");
    ball.transform().SetPosition({0, 5, 0});
    auto& sphere = ball.AddComponent<SphereCollider>();
    sphere.SetRadius(0.5f);
    // The radius grows by the largest factor, 0.5 * 3 = 1.5, even along x where the scale is 1.
    ball.transform().SetLocalScale({1, 3, 2});
    EXPECT_NEAR(sphere.bounds().extents.x, 1.5f, 1e-3f) << "the largest axis scales a sphere";

    // A disabled collider reports zero extents rather than its last box.
    box.SetEnabled(false);
    EXPECT_EQ(box.bounds().extents, Vec3(0, 0, 0));
}

TEST(Colliders, WorldTrianglesOfABoxFaceOutwards) {
    World world;
    BoxCollider& box = AddBox(world, "Box", {0, 1, 0}, {2, 2, 2}, kBlock);
    box.transform().SetEulerAngles({0, 30, 0});
    std::vector<Vec3> triangles;
    box.AppendWorldTriangles(triangles);
    // Six faces of two triangles, three corners each, as a plain list without indices.
    ASSERT_EQ(triangles.size(), 36u);
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        // The corner order decides which way this points. Its length does not matter, since only
        // the sign of the dot product is checked.
        const Vec3 normal =
            glm::cross(triangles[i + 1] - triangles[i], triangles[i + 2] - triangles[i]);
        const Vec3 middle = (triangles[i] + triangles[i + 1] + triangles[i + 2]) / 3.f;
        // The box is convex, so the line from its centre (0, 1, 0) to the middle of any face
        // triangle points outwards, and an outward normal gives a positive product.
        EXPECT_GT(glm::dot(normal, middle - Vec3(0, 1, 0)), 0) << "triangle " << i / 3;
    }
}

TEST(OverlapBox, FindsOverlappingCollidersByMaskAndRotation) {
    World world;
    AddBox(world, "Left", {-2, 0, 0}, {1, 1, 1}, kBlock);
    AddBox(world, "Right", {2, 0, 0}, {1, 1, 1}, kBlock);
    AddBox(world, "Ground", {0, -1, 0}, {10, 1, 10}, kGround);
    std::vector<Collider*> found;
    // The second argument is half extents: this probe covers x -1 to 1 and stops short of the
    // blocks, whose inner faces are at -1.5 and 1.5.
    EXPECT_EQ(Physics::OverlapBox({0, 0, 0}, {1, 0.4f, 0.4f}, Quat(1, 0, 0, 0), kAllLayers, found),
              0)
        << "the ground's top face only touches the probe";
    // Now the probe reaches x -2 to 2 and enters both blocks; the mask leaves the ground out.
    EXPECT_EQ(
        Physics::OverlapBox({0, 0, 0}, {2, 0.4f, 0.4f}, Quat(1, 0, 0, 0), 1u << kBlock, found), 2);
    const Quat quarter = QuatFromEulerDegrees({0, 90, 0});
    // The long side now lies along z and only 0.4 each way is left along x. The count is for this
    // call alone, although found was filled by the one before.
    EXPECT_EQ(Physics::OverlapBox({0, 0, 0}, {2, 0.4f, 0.4f}, quarter, 1u << kBlock, found), 0)
        << "turned a quarter, the probe points between the blocks";
    // A half height of 0.6 reaches below the ground's top at -0.5, so the ground joins the two
    // blocks.
    EXPECT_EQ(Physics::OverlapBox({0, 0, 0}, {2, 0.6f, 0.4f}, Quat(1, 0, 0, 0), kAllLayers, found),
              3);
}

TEST(Contacts, TriggerBeginsOncePerContactWithAKinematicWalker) {
    World world;
    SceneObject& goal = world.CreateObject("Goal");
    goal.transform().SetPosition({3, 0.5f, 0});
    goal.AddComponent<BoxCollider>().SetTrigger(true);
    auto& goalLog = goal.AddComponent<ContactLog>();

    SceneObject& walker = world.CreateObject("Walker");
    walker.AddComponent<CapsuleCollider>().SetRadius(0.25f);
    // The body makes the contact possible, and being kinematic leaves the transform in charge of
    // the motion.
    walker.AddComponent<RigidBody>().SetKinematic(true);
    auto& walkerLog = walker.AddComponent<ContactLog>();

    // Walk through the goal and out the other side, moved by the transform only.
    for (int frame = 0; frame < 120; ++frame) {
        // Goes from x -1 to -1 + 119 * 0.06 = 6.14, past the goal at 3. Steps of 0.06 are small
        // beside the capsule's width of 0.5, so the overlap lasts several frames and a begin
        // reported per frame would show in the count.
        walker.transform().SetPosition({-1 + static_cast<float>(frame) * 0.06f, 0.5f, 0});
        world.RunFrame(kFrame);
    }
    EXPECT_EQ(walkerLog.triggerBegins, 1);
    EXPECT_EQ(walkerLog.lastOther, "Goal");
    EXPECT_EQ(walkerLog.triggerEnds, 1);
    EXPECT_EQ(goalLog.triggerBegins, 1) << "both sides hear of the contact";
    EXPECT_EQ(goalLog.triggerEnds, 1);
    EXPECT_EQ(walkerLog.collisionBegins, 0) << "a trigger contact is not a collision";
}

TEST(Contacts, AWalkerThatVanishesOnArrivalMeetsTheGoalAgainAfterComingBack) {
    World world;
    SceneObject& goal = world.CreateObject("Goal");
    goal.transform().SetPosition({2, 0.5f, 0});
    goal.AddComponent<BoxCollider>().SetTrigger(true);
    SceneObject& walker = world.CreateObject("Walker");
    walker.AddComponent<SphereCollider>().SetRadius(0.25f);
    walker.AddComponent<RigidBody>().SetKinematic(true);
    auto& log = walker.AddComponent<ContactLog>();
    log.deactivateOnTrigger = true;

    for (int round = 1; round <= 2; ++round) {
        walker.SetActive(true);
        // The walker was switched off at the goal, so it is moved back before any frame runs;
        // otherwise it would touch the goal again at once.
        walker.transform().SetPosition({-1, 0.5f, 0});
        // Ninety steps of 0.05 would carry it to x 3.5, beyond the goal at 2, so the loop is
        // expected to end early through the hook.
        for (int frame = 0; frame < 90 && walker.activeSelf(); ++frame) {
            walker.transform().Translate({0.05f, 0, 0});
            world.RunFrame(kFrame);
        }
        EXPECT_FALSE(walker.activeSelf());
        // One begin per visit. A contact still remembered from the first round would leave the
        // count at 1 in the second.
        EXPECT_EQ(log.triggerBegins, round);
        // Runs the world without the walker between visits; a stray begin here in round one would
        // upset the count in round two.
        for (int frame = 0; frame < 5; ++frame) world.RunFrame(kFrame);
    }
}

TEST(Contacts, StaticTriggersAndStaticCollidersNeverMeet) {
    World world;
    AddBox(world, "Ground", {0, 0, 0}, {10, 1, 10}, kGround)
        .sceneObject()
        .AddComponent<ContactLog>();
    // Shares its centre with the ground, so the two overlap from the first frame and only the
    // missing rigid body keeps them from reporting it.
    BoxCollider& sensor = AddBox(world, "Sensor", {0, 0, 0}, {2, 2, 2}, kSensor);
    sensor.SetTrigger(true);
    auto& log = sensor.sceneObject().AddComponent<ContactLog>();
    for (int frame = 0; frame < 10; ++frame) world.RunFrame(kFrame);
    EXPECT_EQ(log.triggerBegins, 0) << "a trigger contact needs a rigid body on one side";
}

TEST(Bodies, ADynamicBodyFallsLandsAndCollidesOnce) {
    World world;
    auto& groundLog = AddBox(world, "Ground", {0, -0.5f, 0}, {10, 1, 10}, kGround)
                          .sceneObject()
                          .AddComponent<ContactLog>();
    BoxCollider& crate = AddBox(world, "Crate", {0, 3, 0}, {1, 1, 1}, kBlock);
    auto& body = crate.sceneObject().AddComponent<RigidBody>();
    auto& log = crate.sceneObject().AddComponent<ContactLog>();
    // Three seconds, enough to drop 2.5 units and settle. The ground's top is at 0, so the crate's
    // centre comes to rest at half its size, 0.5.
    for (int frame = 0; frame < 180; ++frame) world.RunFrame(kFrame);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f) << "rests on the ground";
    EXPECT_LT(glm::length(body.velocity()), 0.05f);
    EXPECT_EQ(log.collisionBegins, 1);
    EXPECT_EQ(log.collisionEnds, 0);
    EXPECT_EQ(groundLog.collisionBegins, 1);
    EXPECT_EQ(log.lastCollision.collider->sceneObject().name(), "Ground");
    EXPECT_GT(log.lastCollision.contactCount, 0);
    EXPECT_GT(log.lastCollision.contacts[0].normal.y, 0.9f)
        << "normal from the ground to the crate";
    // The velocity is the other side's as seen from the crate, so falling onto still ground gives
    // a positive y.
    EXPECT_GT(log.lastCollision.relativeVelocity.y, 1.f) << "the ground rushes up at the crate";

    body.SetKinematic(true);
    // Lifting the crate off the ground is what ends the first contact, counted below.
    crate.transform().SetPosition({0, 5, 0});
    for (int frame = 0; frame < 30; ++frame) world.RunFrame(kFrame);
    EXPECT_NEAR(crate.transform().position().y, 5, 1e-4f)
        << "a kinematic body stays where it is put";
    EXPECT_EQ(log.collisionEnds, 1);

    body.SetKinematic(false);
    for (int frame = 0; frame < 300; ++frame) world.RunFrame(kFrame);  // lands and falls asleep
    // Sleep is required here, not just rest: the next step checks that losing its support wakes a
    // body that is no longer being simulated.
    ASSERT_TRUE(body.isSleeping());
    EXPECT_EQ(log.collisionBegins, 2);
    // groundLog goes with its object and must not be used from here on.
    world.Destroy(groundLog.sceneObject());
    for (int frame = 0; frame < 30; ++frame) world.RunFrame(kFrame);
    EXPECT_LT(crate.transform().position().y, 0.f) << "taking the ground away wakes the crate";
    // The total stays at one end for two begins, so code using these hooks cannot count on an end
    // for every begin.
    EXPECT_EQ(log.collisionEnds, 1) << "a contact with a destroyed collider ends silently";
}

TEST(Bodies, GravitySettingsAndVelocity) {
    World world;
    SceneObject& ball = world.CreateObject("Ball");
    ball.AddComponent<SphereCollider>();
    auto& body = ball.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    body.SetVelocity({1, 0, 0});
    // One second at 1 unit per second, hence x 1. Gravity is off, so any change in y would be an
    // error.
    for (int frame = 0; frame < 60; ++frame) world.RunFrame(kFrame);
    EXPECT_NEAR(ball.transform().position().x, 1.f, 0.03f);
    EXPECT_NEAR(ball.transform().position().y, 0.f, 1e-4f);
    EXPECT_THROW(body.SetMass(0), InvalidArgumentError);
}

TEST(FixedSteps, RunAsOftenAsTheTimeNeedsUpToTheCap) {
    World world;
    world.time().fixedDeltaTime = 0.02f;
    SceneObject& ball = world.CreateObject("Ball");
    ball.AddComponent<SphereCollider>();
    auto& body = ball.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    body.SetVelocity({1, 0, 0});
    // The speed is 1, so x equals the simulated time: 5 * 0.02 = 0.1.
    world.RunFrame(0.1f);  // five steps of 0.02
    EXPECT_NEAR(ball.transform().position().x, 0.1f, 1e-3f);
    Physics::SetMaxStepsPerFrame(2);
    world.RunFrame(0.1f);  // only two steps run
    // Two steps add 0.04 to the earlier 0.1; without the cap x would be 0.2.
    EXPECT_NEAR(ball.transform().position().x, 0.14f, 1e-3f);
    EXPECT_THROW(Physics::SetMaxStepsPerFrame(0), InvalidArgumentError);
}

TEST(Joints, AHingeHoldsABodyAtItsAnchor) {
    World world;
    SceneObject& bar = world.CreateObject("Bar");
    bar.transform().SetPosition({1, 5, 0});
    bar.AddComponent<BoxCollider>().SetSize({2, 0.2f, 0.2f});
    bar.AddComponent<RigidBody>();
    auto& hinge = bar.AddComponent<HingeJoint>();
    // Given in the bar's own space: from the bar's centre at (1, 5, 0) it lands on the world point
    // (0, 5, 0).
    hinge.SetAnchor({-1, 0, 0});  // the bar's left end, fixed to the world
    hinge.SetAxis({0, 0, 1});
    for (int frame = 0; frame < 120; ++frame) world.RunFrame(kFrame);
    // Takes the anchor back to world space through the bar's current pose, so it shows any drift
    // from the hinge however far the bar has turned.
    const Vec3 leftEnd = bar.transform().TransformPoint({-1, 0, 0});
    EXPECT_NEAR(glm::length(leftEnd - Vec3(0, 5, 0)), 0, 0.05f) << "the end stays on the hinge";
    // The centre is 1 unit from the hinge, so below 4.5 means more than 30 degrees under the
    // horizontal. It is sampled once, after two seconds of swinging, so another frame count
    // catches another point of the swing.
    EXPECT_LT(bar.transform().position().y, 4.5f) << "the bar swings down about the hinge";
    EXPECT_NEAR(bar.transform().position().z, 0, 0.05f) << "only about the hinge's axis";
}

TEST(Joints, AFixedJointHoldsTwoBodiesTogether) {
    World world;
    SceneObject& anchor = world.CreateObject("Anchor");
    anchor.transform().SetPosition({0, 5, 0});
    anchor.AddComponent<SphereCollider>();
    anchor.AddComponent<RigidBody>().SetKinematic(true);
    SceneObject& load = world.CreateObject("Load");
    load.transform().SetPosition({0, 4, 0});
    load.AddComponent<SphereCollider>().SetRadius(0.4f);
    load.AddComponent<RigidBody>();
    // Both objects are already posed when the joint is connected, so the offset it holds is the
    // load one unit below the anchor.
    load.AddComponent<FixedJoint>().SetConnectedBody(anchor.GetComponent<RigidBody>());
    for (int frame = 0; frame < 60; ++frame) world.RunFrame(kFrame);
    // The anchor is kinematic and does not fall, so only the joint keeps the load up for this
    // second.
    EXPECT_NEAR(load.transform().position().y, 4, 0.05f);

    // Posed elsewhere while kinematic (as an animation would), then let go: the joint pulls it
    // back to the rest pose it was made with.
    auto& body = *load.GetComponent<RigidBody>();
    body.SetKinematic(true);
    load.transform().SetPosition({1, 4, 0});
    // One frame while still kinematic lets the simulation take in the new pose before the body is
    // released.
    world.RunFrame(kFrame);
    body.SetKinematic(false);
    for (int frame = 0; frame < 120; ++frame) world.RunFrame(kFrame);
    EXPECT_NEAR(load.transform().position().x, 0, 0.05f);
    EXPECT_NEAR(load.transform().position().y, 4, 0.05f);
}

TEST(Colliders, MeshCollidersAreHitOnTheirTriangles) {
    // A render-like mesh: a ramp rising along +x, one unit wide.
    struct Ramp {
        // Climbs 2 over a length of 4. At x 2 the surface is 1 high, and the object's own height
        // of 1 makes the hit 2.
        std::vector<Vec3> p{{0, 0, 0}, {0, 0, 1}, {4, 2, 1}, {4, 2, 0}};
        std::vector<std::uint32_t> i{0, 1, 2, 0, 2, 3};
        // CollisionMesh::From is given a Ramp directly and reads it through these two accessors,
        // so their names matter.
        const std::vector<Vec3>& positions() const { return p; }
        const std::vector<std::uint32_t>& indices() const { return i; }
    };
    World world;
    SceneObject& ramp = world.CreateObject("Ramp");
    ramp.transform().SetPosition({0, 1, 0});
    auto& mesh = ramp.AddComponent<MeshCollider>();
    mesh.SetSharedMesh(CollisionMesh::From(Ramp{}));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{2, 10, 0.5f}, {0, -1, 0}}, hit));
    EXPECT_NEAR(hit.point.y, 2, 1e-3f);
    // A slope of 1 in 2 has a unit normal with x of 1 / sqrt(5) = 0.447. The sign is dropped, so
    // the check does not depend on the triangles' winding.
    EXPECT_NEAR(std::abs(hit.normal.x), 0.447f, 1e-2f);
    EXPECT_NEAR(mesh.bounds().max().y, 3, 1e-3f);

    auto broken = std::make_shared<CollisionMesh>();
    broken->vertices = {{0, 0, 0}};
    // Index 1 points past the only vertex, which must be refused when the mesh is set.
    broken->indices = {0, 0, 1};
    EXPECT_THROW(mesh.SetSharedMesh(broken), InvalidArgumentError);
    mesh.SetSharedMesh(nullptr);
    EXPECT_FALSE(Physics::Raycast({{2, 10, 0.5f}, {0, -1, 0}}, hit)) << "no mesh, no shape";
}

TEST(Joints, AConeTwistJointKeepsASwingingLimbInsideItsCone) {
    World world;
    SceneObject& limb = world.CreateObject("Limb");
    limb.transform().SetPosition({0, 4, 0});
    limb.AddComponent<CapsuleCollider>().SetRadius(0.1f);
    auto& body = limb.AddComponent<RigidBody>();
    auto& joint = limb.AddComponent<ConeTwistJoint>();
    // From the limb's centre at y 4 this is the world point (0, 5, 0), the pivot used for the
    // angle below.
    joint.SetAnchor({0, 1, 0});      // the limb's top end hangs from the world
    joint.SetTwistAxis({0, -1, 0});  // along the limb
    joint.SetLimits(30, 10);
    world.RunFrame(kFrame);
    body.SetVelocity({6, 0, 0});  // a hard kick sideways
    float widest = 0;
    for (int frame = 0; frame < 120; ++frame) {
        world.RunFrame(kFrame);
        // Points from the pivot to the limb's centre, and so is (0, -1, 0) while the limb hangs
        // straight.
        const Vec3 down = glm::normalize(limb.transform().position() - Vec3(0, 5, 0));
        // The cosine of the angle from straight down is -down.y; 0.866 gives 30 degrees. Rounding
        // can push it just past 1, where acos gives NaN, and std::max would silently drop that
        // frame, hence the clamp.
        widest = std::max(widest, glm::degrees(std::acos(std::clamp(-down.y, -1.f, 1.f))));
    }
    EXPECT_GT(widest, 20.f) << "the kick swings the limb";
    // The solver may overshoot the limit a little, so 6 degrees are allowed on top of it.
    EXPECT_LT(widest, 36.f) << "but not past the 30 degree cone";
    EXPECT_THROW(joint.SetLimits(200, 10), InvalidArgumentError);
}

// A ragdoll's limbs are bodies below other bodies: each must land where the simulation put it
// however the list of bodies happens to be ordered.
TEST(Bodies, ADynamicBodyBelowAnotherFallsWithItWithoutDrifting) {
    World world;
    AddBox(world, "Ground", {0, -0.5f, 0}, {20, 1, 20}, kGround);
    // The child is made first, so it comes before its parent among the bodies.
    SceneObject& holder = world.CreateObject("Holder");
    BoxCollider& child =
        AddBox(world, "Child", {0, 4, 0}, {0.5f, 0.5f, 0.5f}, kBlock, &holder.transform());
    // Added before the parent's body, which gives the child-first order this test is about.
    child.sceneObject().AddComponent<RigidBody>();
    BoxCollider& parent = AddBox(world, "Parent", {0, 5, 0}, {1, 1, 1}, kBlock);
    parent.sceneObject().AddComponent<RigidBody>();
    // Done before Holder is destroyed, so the child is no longer below it. The expected gap of 1
    // also relies on the child staying at world y 4 through the change of parent.
    child.transform().SetParent(&parent.transform());
    world.Destroy(holder);
    child.sceneObject().AddComponent<FixedJoint>().SetConnectedBody(
        parent.sceneObject().GetComponent<RigidBody>());
    // Starts above the parent's height of 5, so the first frame replaces it.
    float lowest = 10;
    for (int frame = 0; frame < 90; ++frame) {
        world.RunFrame(kFrame);
        // Held one unit below by the joint all the way down (a stale pose would drag it along
        // twice as far as its parent fell).
        EXPECT_NEAR(parent.transform().position().y - child.transform().position().y, 1.f, 0.1f)
            << frame;
        lowest = std::min(lowest, parent.transform().position().y);
    }
    // A gap of 1 would also hold if nothing moved, so this makes sure the pair really dropped from
    // 5.
    EXPECT_LT(lowest, 4.f) << "they fell";
}
