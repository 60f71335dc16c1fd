// View culling, the two-point arrow, the tilt holder, the sibling pin and drawn edge colliders.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PhysicsRaycaster.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "src/Toolkit/Visuals/CameraAABB.h"
#include "src/Toolkit/Visuals/DoodleCollider2DMaker.h"
#include "src/Toolkit/Visuals/OutOfScreen.h"
#include "src/Toolkit/Visuals/SiblingSetter.h"
#include "src/Toolkit/Visuals/Tilter.h"
#include "src/Toolkit/Visuals/TwoPointArrow.h"
#include "tests/support/FieldSetter.h"

using namespace engine;
using testing_support::SetField;

namespace {

// A quaternion and its negation describe the same rotation, so the absolute dot product is
// compared with 1. This holds for unit quaternions only; a scaled one would fail even with the
// right axis and angle.
void ExpectNear(Quat a, Quat b, const char* what) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, 1e-5f) << what;
}

// The camera is left unrotated at z = -10 and looks along +z, so points on the plane z = 0 lie ten
// units in front of it. The culling and drawing tests choose their coordinates by this.
Camera& AddCamera(World& world) {
    SceneObject& eye = world.CreateObject("Camera");
    eye.transform().SetPosition({0, 0, -10});
    return eye.AddComponent<Camera>();
}

}  // namespace

// Being hidden is the default when nothing is known: with no planes the box test answers false,
// and the culler switches the renderer off rather than leaving it on.
TEST(OutOfScreen, HidesARendererUntilPlanesExistAndWhileItsBoxIsOutOfView) {
    World world;
    Camera& camera = AddCamera(world);
    auto& tester = world.CreateObject("Tester").AddComponent<Olvarn::CameraAABB>();
    EXPECT_FALSE(tester.IsInBounds({{0, 0, 0}, {1, 1, 1}}))
        << "no planes before a frame with a camera";
    SceneObject& cube = world.CreateObject("Cube");
    auto& renderer = cube.AddComponent<MeshRenderer>();
    renderer.SetPrimitive(PrimitiveType::Cube);
    // Created before the tester runs, so its first frame sees no planes.
    auto& culler = cube.AddComponent<Olvarn::OutOfScreen>();
    culler.SetCamera(&tester);
    world.RunFrame(1.f / 60);
    EXPECT_FALSE(renderer.enabled()) << "the tester had no planes when the culler ran";
    tester.SetCamera(&camera);
    // Planes taken in the first of these frames are there for the culler in the second, whichever
    // of the two components runs first.
    world.RunFrame(1.f / 60);
    world.RunFrame(1.f / 60);
    EXPECT_TRUE(renderer.enabled());

    // From here one frame per move is enough: the camera stands still, so the planes already held
    // stay right and only the cube's box changes.
    cube.transform().SetPosition({0, 0, -20});  // behind the camera
    world.RunFrame(1.f / 60);
    EXPECT_FALSE(renderer.enabled());
    cube.transform().SetPosition({100, 0, 0});  // far off to the side
    world.RunFrame(1.f / 60);
    EXPECT_FALSE(renderer.enabled());
    // The culler has to go on testing the box while the renderer is off, or a cube that left the
    // view could never come back.
    cube.transform().SetPosition({0, 0, 5});
    world.RunFrame(1.f / 60);
    EXPECT_TRUE(renderer.enabled());
}

// Look places the arrow at the first point, turns it towards the second and puts the distance into
// both the body's z scale and the texture's repeat, so the pattern keeps its size as the arrow
// grows.
TEST(TwoPointArrow, StretchesAndScrollsBetweenItsPoints) {
    World world;
    SceneObject& arrow = world.CreateObject("Arrow");
    SceneObject& body = world.CreateObject("Body", &arrow.transform());
    // Neither x nor y is 1 and they differ from each other, so a Look that reset or swapped them
    // would show.
    body.transform().SetLocalScale({0.5f, 0.25f, 1});
    auto& renderer = body.AddComponent<MeshRenderer>();
    renderer.SetPrimitive(PrimitiveType::Quad);
    auto& look = arrow.AddComponent<Olvarn::TwoPointArrow>();
    SetField<EngineObject*>(look, "_lookTransform", &body.transform());
    SetField<EngineObject*>(look, "_renderer", &renderer);
    SetField(look, "_animationSpeed", -2.f);
    // The scroll offset is speed times game time, here about -2 * 0.5 = -1. At time zero it would
    // be 0 and the check below would pass without any scrolling.
    for (int i = 0; i < 30; ++i) world.RunFrame(1.f / 60);  // half a second of game time

    // The points lie 4 apart along +z, which gives the facing (0, 0, 1), a z scale of 4 and 4
    // repeats of the texture along x.
    look.Look({1, 0, 0}, {1, 0, 4});
    EXPECT_NEAR(glm::distance(arrow.transform().position(), Vec3(1, 0, 0)), 0.f, 1e-5f);
    EXPECT_NEAR(glm::distance(arrow.transform().forward(), Vec3(0, 0, 1)), 0.f, 1e-5f);
    EXPECT_NEAR(body.transform().localScale().z, 4.f, 1e-5f);
    EXPECT_EQ(body.transform().localScale().x, 0.5f) << "x and y are kept";
    EXPECT_EQ(body.transform().localScale().y, 0.25f);
    EXPECT_NEAR(renderer.material()->textureScale().x, 4.f, 1e-5f);
    EXPECT_EQ(renderer.material()->textureScale().y, 1.f);
    EXPECT_NEAR(renderer.material()->textureOffset().x,
                -2.f * static_cast<float>(world.time().time), 1e-5f);
    EXPECT_FALSE(renderer.sharedMaterial()) << "only the renderer's own material changes";

    // Aiming at its own spot keeps the facing and shrinks the arrow.
    look.Look({1, 0, 4}, {1, 0, 4});
    // Equal points give a zero direction, which cannot be normalised into a facing, so the forward
    // vector from the call before must survive.
    EXPECT_NEAR(glm::distance(arrow.transform().forward(), Vec3(0, 0, 1)), 0.f, 1e-5f);
    EXPECT_NEAR(body.transform().localScale().z, 0.f, 1e-5f);
}

TEST(TwoPointArrow, AimsEveryFrameOnlyWhenAsked) {
    World world;
    SceneObject& arrow = world.CreateObject("Arrow");
    auto& renderer = arrow.AddComponent<MeshRenderer>();
    auto& look = arrow.AddComponent<Olvarn::TwoPointArrow>();
    // The arrow stretches itself here instead of a child. It has no parent, so its local z scale
    // is the plain distance between the points.
    SetField<EngineObject*>(look, "_lookTransform", &arrow.transform());
    SetField<EngineObject*>(look, "_renderer", &renderer);
    SetField(look, "_to", Vec3{3, 0, 0});
    world.RunFrame(1.f / 60);
    EXPECT_EQ(arrow.transform().localScale().z, 1.f) << "neither flag: it waits for Look";
    // Only the end point was set, so the expected length 3 and facing +x also show that the start
    // defaults to the origin.
    SetField(look, "_runOnLateUpdate", true);
    world.RunFrame(1.f / 60);
    EXPECT_NEAR(arrow.transform().localScale().z, 3.f, 1e-5f);
    EXPECT_NEAR(glm::distance(arrow.transform().forward(), Vec3(1, 0, 0)), 0.f, 1e-5f);
}

// The tilt stands on the left of the product, so it is applied after the parent's rotation and
// about the world axes. With the factors swapped it would turn about the parent's own axes.
TEST(Tilter, WorldRotationIsTheParentsTurnedFurtherAboutTheWorldAxes) {
    World world;
    SceneObject& parent = world.CreateObject("Parent");
    SceneObject& tilted = world.CreateObject("Tilted", &parent.transform());
    auto& tilter = tilted.AddComponent<Olvarn::Tilter>();
    const Vec3 tilt{20, 0, 10};
    SetField(tilter, "_tiltRotate", tilt);
    // In the first pass the parent is unrotated and both orders of the product agree. The later
    // poses, such as (0, 74, 10) at i = 2, tell them apart.
    for (int i = 0; i < 5; ++i) {
        parent.transform().SetRotation(
            QuatFromEulerDegrees({0, 37.f * static_cast<float>(i), 5.f * static_cast<float>(i)}));
        // Resetting the local rotation to something unrelated shows that the tilter sets the
        // result outright; adding its tilt to what it finds would give a different rotation.
        tilted.transform().SetLocalRotation(
            QuatFromEulerDegrees({90, 0, 0}));  // whatever else turned it
        world.RunFrame(1.f / 60);
        ExpectNear(tilted.transform().rotation(),
                   QuatFromEulerDegrees(tilt) * parent.transform().rotation(), "tilt");
    }
}

// The index is applied again in later frames, not just once, so siblings created afterwards cannot
// push a pinned object out of its place.
TEST(SiblingSetter, PinsItsPlaceAndANegativeIndexStaysLast) {
    World world;
    SceneObject& parent = world.CreateObject("Parent");
    // This child is created first and so starts at index 0; it reaches the end only if its setter
    // moves it. The order then goes from Last, A, Second to A, Second, Last.
    SceneObject& last = world.CreateObject("Last", &parent.transform());
    SetField(last.AddComponent<Olvarn::SiblingSetter>(), "_index", -1);
    world.CreateObject("A", &parent.transform());
    SceneObject& second = world.CreateObject("Second", &parent.transform());
    SetField(second.AddComponent<Olvarn::SiblingSetter>(), "_index", 1);
    world.RunFrame(1.f / 60);
    EXPECT_EQ(last.transform().GetSiblingIndex(), 2);
    EXPECT_EQ(second.transform().GetSiblingIndex(), 1);
    world.CreateObject("B", &parent.transform());
    world.CreateObject("C", &parent.transform());
    world.RunFrame(1.f / 60);
    EXPECT_EQ(last.transform().GetSiblingIndex(), 4) << "still last after new siblings";
    EXPECT_EQ(second.transform().GetSiblingIndex(), 1);
    // Now both setters want the last place, and the one acting later in the frame gets it. The
    // expected 4 relies on Second's acting after Last's.
    SetField(*second.GetComponent<Olvarn::SiblingSetter>(), "_index", 99);
    world.RunFrame(1.f / 60);
    EXPECT_EQ(second.transform().GetSiblingIndex(), 4) << "past the end means last";
}

namespace {

// A drawing surface at z = 0 seen by a camera with a physics raycaster, a line template and the
// doodle maker, driven by scripted pointers.
struct Doodle : testing::Test {
    Doodle() {
        // Screen is reset through a static call and is not part of the World, so a setting left by
        // another test could otherwise change the pixel positions that ScreenOf gives.
        Screen::Reset();
        // The input system takes over the source, and script only borrows it. The cast back is
        // right because the source handed in is of exactly that type.
        script = static_cast<ScriptedInputSource*>(
            world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
        camera = &AddCamera(world);
        camera->sceneObject().AddComponent<PhysicsRaycaster>();
        SceneObject& surface = world.CreateObject("Surface");
        surface.AddComponent<BoxCollider>().SetSize({40, 40, 0.1f});
        maker = &surface.AddComponent<Olvarn::DoodleCollider2DMaker>();
        SceneObject& prefab = world.CreateTemplateObject("Line");
        auto& line = prefab.AddComponent<LineRenderer>();
        // A begin supplies two points, the press and the current one. The template's own two
        // positions do not come on top of them: a drag with three moves ends with six.
        line.SetPositionCount(2);
        lines = &world.CreateObject("Lines");
        SetField<EngineObject*>(*maker, "_linePrefab", &line);
        SetField<EngineObject*>(*maker, "_lineParent", &lines->transform());
        SetField(*maker, "_lineColliderEdgeRadius", 0.25f);
    }
    // Lets the scripts be written in world coordinates: the point is projected with the camera's
    // present pose and its depth is dropped.
    Vec2 ScreenOf(Vec3 point) const { return Vec2(camera->WorldToScreenPoint(point)); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.RunFrame(1.f / 60);
    }

    // The World owns the objects behind the pointers below, so the fixture deletes none of them
    // and they are valid only as long as it lives.
    World world;
    ScriptedInputSource* script = nullptr;
    Camera* camera = nullptr;
    Olvarn::DoodleCollider2DMaker* maker = nullptr;
    SceneObject* lines = nullptr;
};

}  // namespace

TEST_F(Doodle, ADragBecomesALineAndAnEdgeColliderThroughTheSamePoints) {
    // Press, three drag moves, release: 2 points at the begin, 3 drags, 1 at the end.
    script->Press(0, ScreenOf({-3, 0, 0}))
        .Wait(1)
        .MoveTo(0, ScreenOf({-1, 1, 0}))
        .Wait(1)
        .MoveTo(0, ScreenOf({1, 1, 0}))
        .Wait(1)
        .MoveTo(0, ScreenOf({3, 0, 0}))
        .Wait(1)
        .Release(0);
    // Four waits spread the press, the three moves and the release over five frames; eight leave a
    // few to spare.
    Run(8);
    ASSERT_EQ(maker->drawnMeshes().size(), 1u);
    const auto& drawn = *maker->drawnMeshes().front();
    EXPECT_EQ(drawn.line().positionCount(), 6);
    ASSERT_EQ(drawn.points()->size(), 6u);
    // The tolerance covers the thickness of the surface. Its front face is at z = -0.05, so a
    // perspective ray aimed at x = -3 on z = 0 meets it at about -3 * 9.95 / 10 = -2.985.
    EXPECT_NEAR(drawn.line().GetPosition(0).x, -3.f, 0.05f) << "the press point comes first";
    EXPECT_NEAR(drawn.line().GetPosition(5).x, 3.f, 0.05f);
    // The flat list must hold the line's positions with z dropped, compared exactly: a difference
    // in order or rounding would part the collider from the visible line.
    for (int i = 0; i < 6; ++i) {
        const Vec3 p = drawn.line().GetPosition(i);
        EXPECT_EQ((*drawn.points())[static_cast<std::size_t>(i)], Vec2(p.x, p.y)) << i;
    }
    EXPECT_EQ(drawn.collider().points(), *drawn.points());
    EXPECT_EQ(drawn.collider().edgeRadius(), 0.25f);
    EXPECT_EQ(drawn.line().transform().parent(), &lines->transform());
    // Addresses are compared, so an equal copy of the list would not pass.
    EXPECT_EQ(&maker->lastDrawPoints(), drawn.points().get()) << "the line's own list";
}

// Lines under way are kept per pointer id, so two fingers do not add points to each other's line.
TEST_F(Doodle, TwoFingersDrawTwoLinesAndABeginWhileDrawingAddsNothing) {
    script->Press(0, ScreenOf({-3, -2, 0}))
        .Press(1, ScreenOf({-3, 2, 0}))
        .Wait(1)
        .MoveTo(0, ScreenOf({0, -2, 0}))
        .MoveTo(1, ScreenOf({0, 2, 0}))
        .Wait(2);
    // No release has been scripted yet, so both lines are still being drawn when they are
    // examined.
    Run(5);
    // The first move brings the begin (press and current point) and a drag.
    EXPECT_EQ(maker->GetDrawingLine(0).positionCount(), 3);
    EXPECT_NE(&maker->GetDrawingLine(0), &maker->GetDrawingLine(1));
    EXPECT_FALSE(maker->BeginPoint(0)) << "pointer 0 already draws";
    EXPECT_EQ(maker->GetDrawingLine(0).positionCount(), 3);
    // Asking for the line of a pointer that draws nothing throws, while adding to it or ending it
    // is ignored.
    EXPECT_THROW((void)maker->GetDrawingLine(7), KeyNotFoundError);
    maker->AddPoint(7, {0, 0, 0});  // a pointer that does not draw: nothing
    maker->EndPoint(7);
    script->Release(0).Release(1);
    Run(3);
    // An ended line moves to the drawn ones, and its object stays under the line parent.
    EXPECT_EQ(maker->drawnMeshes().size(), 2u);
    EXPECT_EQ(lines->transform().childCount(), 2);
}

// The collider has to take part in the physics, not just hold the right points: the ball starts
// four units above the line and must be stopped by it.
TEST_F(Doodle, ADrawnLineCatchesAFallingBall) {
    script->Drag(0, ScreenOf({-2.5f, -1, 0}), ScreenOf({2.5f, -1, 0}), 8);
    Run(12);
    ASSERT_EQ(maker->drawnMeshes().size(), 1u);
    SceneObject& ball = world.CreateObject("Ball");
    ball.transform().SetPosition({0, 3, 0});
    auto& shape = ball.AddComponent<EdgeCollider2D>();
    shape.SetPoints({{0, 0}});  // a ball: one point with a radius
    shape.SetEdgeRadius(0.2f);
    ball.AddComponent<RigidBody2D>();
    // Three seconds of game time give the ball room to fall and settle. The radii add up to 0.25 +
    // 0.2 = 0.45, so it rests near y = -0.55, inside the 0.6 allowed around the line's -1.
    Run(180);
    EXPECT_NEAR(ball.transform().position().y, -1.f, 0.6f)
        << "resting on the drawn line, not fallen through";
}
