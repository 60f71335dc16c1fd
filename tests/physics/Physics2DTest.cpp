/*
 * Checks 2D edge colliders by casting rays at them and by letting bodies fall for a fixed number
 * of frames. Each test makes its own world and fills it through one helper, then changes a
 * collider or body and looks again. Rays are cast right after a change, with no frame run in
 * between, so the queries have to see the new state at once.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/EdgeCollider2D.h"

using namespace engine;

namespace {

// The points are relative to the object's position. Each edge starts with a radius of 0.1, which
// tests replace where the size matters.
EdgeCollider2D& Edge(World& world, const char* name, Vec3 at, std::vector<Vec2> points,
                     int layer = 0) {
    SceneObject& object = world.CreateObject(name);
    object.SetLayer(layer);
    object.transform().SetPosition(at);
    auto& edge = object.AddComponent<EdgeCollider2D>();
    edge.SetPoints(std::move(points));
    edge.SetEdgeRadius(0.1f);
    return edge;
}

}  // namespace

TEST(Physics2D, RaysHitTheNearestEdgeOnTheirLayers) {
    World world;
    Edge(world, "Floor", {0, 0, 0}, {{-5, 0}, {5, 0}}, 3);
    EdgeCollider2D& shelf = Edge(world, "Shelf", {0, 2, 0}, {{-1, 0}, {0, 0}, {1, 0.5f}}, 4);
    RaycastHit2D hit;
    ASSERT_TRUE(Physics2D::Raycast({-0.5f, 5}, {0, -1}, hit));
    EXPECT_EQ(hit.collider, &shelf);
    // From y = 5 to the shelf's line at y = 2: the radius of 0.1 doesn't shorten the distance.
    EXPECT_NEAR(hit.distance, 3, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    ASSERT_TRUE(Physics2D::Raycast({-0.5f, 5}, {0, -1}, hit, 100, 1u << 3));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Floor");
    ASSERT_TRUE(Physics2D::Raycast({0.5f, 5}, {0, -1}, hit));
    // x = 0.5 is halfway along the segment from (0, 0) to (1, 0.5), so the hit is 0.25 above the
    // shelf's height of 2.
    EXPECT_NEAR(hit.point.y, 2.25f, 1e-4f) << "the polyline's second segment rises";
    // The nearest edge is 3 away, beyond the limit of 2.5.
    EXPECT_FALSE(Physics2D::Raycast({-0.5f, 5}, {0, -1}, hit, 2.5f));

    shelf.transform().SetPosition({10, 2, 0});
    ASSERT_TRUE(Physics2D::Raycast({-0.5f, 5}, {0, -1}, hit));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Floor") << "a move is seen at once";
    shelf.transform().SetPosition({0, 2, 0});
    shelf.SetEnabled(false);
    ASSERT_TRUE(Physics2D::Raycast({-0.5f, 5}, {0, -1}, hit));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Floor") << "a disabled edge is ignored";
    shelf.SetEnabled(true);
    shelf.SetPoints({{3, 0}, {4, 0}});
    ASSERT_TRUE(Physics2D::Raycast({-0.5f, 5}, {0, -1}, hit));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Floor") << "new points replace the old edges";
    EXPECT_THROW(shelf.SetEdgeRadius(-1), InvalidArgumentError);
}

TEST(Physics2D, BodiesFallWhenDynamicAndFollowTheirTransformWhenKinematic) {
    World world;
    EdgeCollider2D& stick = Edge(world, "Stick", {0, 10, 0}, {{-0.5f, 0}, {0.5f, 0}});
    auto& body = stick.sceneObject().AddComponent<RigidBody2D>();
    for (int i = 0; i < 30; ++i) world.RunFrame(1.f / 60.f);
    EXPECT_LT(stick.transform().position().y, 9.f) << "gravity pulls a dynamic body down";
    EXPECT_LT(body.velocity().y, -3.f);

    body.SetKinematic(true);
    stick.transform().SetPosition({2, 3, 0});
    for (int i = 0; i < 30; ++i) world.RunFrame(1.f / 60.f);
    EXPECT_EQ(stick.transform().position(), Vec3(2, 3, 0));
    RaycastHit2D hit;
    ASSERT_TRUE(Physics2D::Raycast({2, 5}, {0, -1}, hit));
    EXPECT_NEAR(hit.distance, 2, 1e-4f);
}

TEST(Physics2D, AOnePointColliderWithARadiusIsABallThatRestsOnAnEdge) {
    World world;
    Edge(world, "Floor", {0, 0, 0}, {{-3, 0}, {3, 0}});
    EdgeCollider2D& ball = Edge(world, "Ball", {0, 2, 0}, {{0, 0}});
    ball.SetEdgeRadius(0.25f);
    ball.sceneObject().AddComponent<RigidBody2D>();
    for (int i = 0; i < 120; ++i) world.RunFrame(1.f / 60.f);
    // The ball's 0.25 plus the floor's 0.1.
    EXPECT_NEAR(ball.transform().position().y, 0.35f, 0.03f)
        << "resting on the floor by both radii";

    // Set off to the side at x = 1 so that it falls past the resting ball, yet still above the
    // floor, which reaches to x = 3.
    EdgeCollider2D& point = Edge(world, "Point", {1, 2, 0}, {{0, 0}});
    point.SetEdgeRadius(0);
    point.sceneObject().AddComponent<RigidBody2D>();
    for (int i = 0; i < 120; ++i) world.RunFrame(1.f / 60.f);
    EXPECT_LT(point.transform().position().y, -5.f) << "without a radius a point has no shape";
}
