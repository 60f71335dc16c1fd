/*
 * Checks that presses on the screen pick the right physics colliders through a camera. The fixture
 * puts a camera and a PhysicsRaycaster on one object at z = -10, and tests place boxes in front of
 * it, project world points to pixels and press there with a scripted pointer. The boxes' handlers
 * write the events they get into one shared list, which shows what was hit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/InputTypes.h"
#include "engine/input/PhysicsRaycaster.h"
#include "engine/input/PointerHandlers.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/Collider.h"

using namespace engine;

namespace {

// Writes "<object> <event> <pointer id>".
class Picks final : public Component,
                    public PointerDownHandler,
                    public DragHandler,
                    public EndDragHandler {
public:
    ENGINE_COMPONENT(Picks)
    std::vector<std::string>* lines = nullptr;
    void Note(const char* event, const PointerEventData& p) {
        lines->push_back(sceneObject().name() + " " + event + " " + std::to_string(p.pointerId()));
    }
    void OnPointerDown(PointerEventData& p) override { Note("down", p); }
    void OnDrag(PointerEventData& p) override { Note("drag", p); }
    void OnEndDrag(PointerEventData& p) override { Note("end", p); }
};

class PhysicsPicking : public testing::Test {
protected:
    PhysicsPicking() {
        // Screen is reached through static calls, so it is reset before each test; the fixed pixel
        // positions used below count on its default size.
        Screen::Reset();
        Layers::Define(20, "PickTestHidden");
        script = static_cast<ScriptedInputSource*>(
            world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
        SceneObject& eye = world.CreateObject("Camera");
        eye.transform().SetPosition({0, 0, -10});
        camera = &eye.AddComponent<Camera>();
        raycaster = &eye.AddComponent<PhysicsRaycaster>();
    }
    BoxCollider& Box(const std::string& name, Vec3 position, int layer = 0) {
        SceneObject& object = world.CreateObject(name);
        object.transform().SetPosition(position);
        object.SetLayer(layer);
        // The handler's list pointer starts as null and must be set before a frame delivers an
        // event to this box.
        object.AddComponent<Picks>().lines = &lines;
        return object.AddComponent<BoxCollider>();
    }
    Vec2 ScreenOf(Vec3 world_point) const { return Vec2(camera->WorldToScreenPoint(world_point)); }
    // What a fresh press at `point` hits, by name ("" for nothing).
    std::string PressAt(Vec2 point) {
        lines.clear();
        script->Tap(0, point);
        // The first frame plays the press, the second the release, and the third lets the ended
        // touch go, so that the next call starts with a fresh press. The name is cut at the first
        // space of the first line, so box names must not contain spaces.
        for (int i = 0; i < 3; ++i) world.RunFrame(1.f / 60.f);
        return lines.empty() ? "" : lines.front().substr(0, lines.front().find(' '));
    }

    World world;
    ScriptedInputSource* script = nullptr;
    Camera* camera = nullptr;
    PhysicsRaycaster* raycaster = nullptr;
    std::vector<std::string> lines;
};

TEST_F(PhysicsPicking, APressReportsTheNearestColliderWithItsPointNormalAndDistance) {
    Box("Front", {0, 0, 0});
    Box("Behind", {0, 0, 4});
    script->Press(0, ScreenOf({0.25f, 0.5f, -0.5f}));  // a point on the front face
    world.RunFrame(1.f / 60.f);
    const PointerEventData* pointer = world.System<PointerSystem>().FindPointer(0);
    ASSERT_NE(pointer, nullptr);
    // The press keeps its own raycast result. Behind lies on the same line of sight but farther
    // away, so it must neither be the hit nor receive the event.
    const RaycastResult& hit = pointer->pressRaycast();
    ASSERT_TRUE(hit.isValid());
    EXPECT_EQ(hit.object->name(), "Front");
    EXPECT_NEAR(hit.worldPosition.x, 0.25f, 1e-3f);
    EXPECT_NEAR(hit.worldPosition.y, 0.5f, 1e-3f);
    EXPECT_NEAR(hit.worldPosition.z, -0.5f, 1e-3f);
    EXPECT_NEAR(hit.worldNormal.z, -1, 1e-3f);
    EXPECT_EQ(hit.raycaster.get(), raycaster);
    EXPECT_EQ(lines, (std::vector<std::string>{"Front down 0"}));
}

TEST_F(PhysicsPicking, LayersTriggersAndTheViewportLimitWhatIsHit) {
    Box("Hidden", {0, 0, 0}, 20);
    Box("Trigger", {3, 0, 0}).SetTrigger(true);
    Box("Plain", {-3, 0, 0});
    // The pixel positions are taken while the viewport still covers the whole screen, since the
    // projection depends on it.
    const Vec2 hidden = ScreenOf({0, 0, 0});
    const Vec2 trigger = ScreenOf({3, 0, 0});
    const Vec2 plain = ScreenOf({-3, 0, 0});

    EXPECT_EQ(PressAt(hidden), "Hidden");
    raycaster->SetEventMask(kAllLayers & ~(1u << 20));
    EXPECT_EQ(PressAt(hidden), "");
    raycaster->SetEventMask(kAllLayers);
    // The event mask is back to all layers, so only the camera's mask can cause this miss. It
    // stays narrowed for the rest of the test, which does not matter to the boxes on layer 0.
    camera->SetCullingMask(kAllLayers & ~(1u << 20));
    EXPECT_EQ(PressAt(hidden), "") << "the camera does not see that layer";

    EXPECT_EQ(PressAt(trigger), "");
    raycaster->SetHitTriggers(true);
    EXPECT_EQ(PressAt(trigger), "Trigger");

    EXPECT_EQ(PressAt(plain), "Plain");
    camera->SetViewport({0.5f, 0, 0.5f, 1});  // the left half of the screen is not this camera's
    EXPECT_EQ(PressAt({100, 480}), "");
    // The viewport is restored after the raycaster is disabled, so the miss at a point that was
    // hit before can only come from the disabled component.
    raycaster->SetEnabled(false);
    camera->SetViewport({0, 0, 1, 1});
    EXPECT_EQ(PressAt(plain), "");
}

TEST_F(PhysicsPicking, TwoFingersDragTwoCollidersAtOnce) {
    Box("Left", {-2, 0, 0});
    Box("Right", {2, 0, 0});
    script->Press(0, ScreenOf({-2, 0, 0})).Press(1, ScreenOf({2, 0, 0}));
    // The glides and the wait all start with the presses in frame 1. The two steps of each glide
    // fall in frames 2 and 3, and Wait(2) puts the releases in frame 3 as well, so each pointer's
    // last drag and its end come in the same pass.
    script->MoveTo(0, {10, 10}, 2).MoveTo(1, {530, 950}, 2).Wait(2).Release(0).Release(1);
    for (int i = 0; i < 4; ++i) world.RunFrame(1.f / 60.f);
    // Both drags run side by side, each pointer's events going to its own object; a pass
    // handles one pointer completely before the next.
    const std::vector<std::string> expected{"Left down 0",  "Right down 1", "Left drag 0",
                                            "Right drag 1", "Left drag 0",  "Left end 0",
                                            "Right drag 1", "Right end 1"};
    EXPECT_EQ(lines, expected);
}

TEST(InputTypes, CameraAndPhysicsRaycasterAreRegisteredForDataFiles) {
    RegisterInputTypes();
    EXPECT_TRUE(ComponentTypes::Has("Camera"));
    EXPECT_TRUE(ComponentTypes::Has("PhysicsRaycaster"));
}

}  // namespace
