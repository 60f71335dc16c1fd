// The touch controller as fingers use it: scripted touches go through the input system, the
// pointer system and the UI raycaster onto a full-screen panel that carries the controller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"
#include "src/Toolkit/Input/PointerUtils.h"
#include "src/Toolkit/Input/TouchControlListener.h"
#include "src/Toolkit/Input/TouchController.h"

using namespace engine;
using Olvarn::TouchController;
using Olvarn::TouchControlListener;

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
// Subtracted from the mouse's pointer id to name its virtual twin: the twin of kMousePointerId is
// expected as kMousePointerId - 1073741824 (2 to the 30th), far away from the small finger ids the
// scripts use.
constexpr int kVirtualOffset = 1073741824;

// Screen pixels of a point given in normalised screen units.
Vec2 At(float x, float y) {
    // Scales by the fixture's constants, not by the current Screen size: At(0.35, 0.5) is pixel
    // (378, 960). A test that resizes the screen has to give its points in pixels instead.
    return {x * kWidth, y * kHeight};
}

// Each test queues touches on `script`, steps the world with Frames and then reads the
// controller's state or the offsets collected in `pinches`. Nothing reaches the controller until a
// frame runs, so the number of frames between a touch and a check is part of what is being tested.
class Touch : public testing::Test {
protected:
    Touch() {
        Screen::SetSize(kWidth, kHeight);
        // Ownership of the source moves into the input system; the fixture keeps a plain pointer
        // for scripting. The cast is unchecked and relies on SetSource handing back the source it
        // was just given.
        script = static_cast<ScriptedInputSource*>(
            world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
        Canvas& canvas = world.CreateObject("Canvas").AddComponent<Canvas>();
        canvas.sceneObject().AddComponent<UiRaycaster>();
        Image& panel = world.CreateObject("Panel", &canvas.transform()).AddComponent<Image>();
        // As large as the screen, so that a touch anywhere on it can hit the panel. A test that
        // changes the screen size must resize the panel as well.
        panel.rectTransform().SetSizeDelta({kWidth, kHeight});
        controller = &panel.sceneObject().AddComponent<TouchController>();
        controller->onPinchEvent.Subscribe([this](float offset) { pinches.push_back(offset); });
    }
    ~Touch() override {
        // Shut down by hand while `pinches` still exists. Members are destroyed in reverse order,
        // so the world would otherwise outlive the vector that the pinch subscription writes to.
        world.Shutdown();
        // The screen size is static and would carry over into the next test.
        Screen::Reset();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(1.f / 60.f);
    }
    // Keeps the controller's own order, which the tests compare too: the pointer with the oldest
    // latest event comes first.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& p : controller->pointerEvents()) ids.push_back(p.pointerId());
        return ids;
    }

    World world;
    ScriptedInputSource* script = nullptr;
    TouchController* controller = nullptr;
    std::vector<float> pinches;
};

// A pinch needs three frames: one to register the pair, one to measure its first distance and one
// to report the difference from it. The offset is the new distance minus the previous one, so it
// is positive when the fingers part and negative when they close.
TEST_F(Touch, TwoFingersMovingApartRaiseAPinchOfTheirChangeOfDistance) {
    // 0.3 apart across the middle of the screen, then the right finger moves out to 0.4.
    script->Press(0, At(0.35f, 0.5f)).Press(1, At(0.65f, 0.5f));
    Frames(1);  // both down: the pair is registered
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(pinches.empty());
    EXPECT_EQ(controller->pinchDistance(), 0.f);
    Frames(1);  // the first distance is measured
    EXPECT_TRUE(pinches.empty());
    EXPECT_NEAR(controller->pinchDistance(), 0.3f, 1e-5f);

    // The pair sits where the fingers are; its centre is the middle of the screen.
    ASSERT_EQ(controller->pinchPointers().size(), 2u);
    // The fingers stand at x 0.35 and 0.65, so the mean is 0.5. The sum is compared rather than
    // each finger, which leaves the order within the pair open.
    const Vec2 a = Olvarn::Utils::CalcNormalizedPosition(controller->pinchPointers()[0]);
    const Vec2 b = Olvarn::Utils::CalcNormalizedPosition(controller->pinchPointers()[1]);
    EXPECT_NEAR((a.x + b.x) / 2, 0.5f, 1e-5f);
    EXPECT_NEAR((a.y + b.y) / 2, 0.5f, 1e-5f);

    script->MoveTo(1, At(0.75f, 0.5f));
    Frames(1);
    ASSERT_EQ(pinches.size(), 1u);
    EXPECT_NEAR(pinches[0], 0.1f, 1e-5f);
    Frames(1);  // no movement: no change
    // The event is raised on a frame without movement as well, with an offset of 0, so its
    // subscribers must not take a call as proof of a change.
    ASSERT_EQ(pinches.size(), 2u);
    EXPECT_NEAR(pinches[1], 0.f, 1e-6f);

    script->MoveTo(1, At(0.55f, 0.5f));  // back together to 0.2
    Frames(1);
    ASSERT_EQ(pinches.size(), 3u);
    // Finger 0 is still at 0.35, so the distance is now 0.2, and 0.2 - 0.4 gives -0.2.
    EXPECT_NEAR(pinches[2], -0.2f, 1e-5f);
}

TEST_F(Touch, DistanceIsMeasuredInNormalisedUnitsOfEachScreenSide) {
    // 0.3 of the width across and 0.4 of the height up: 0.5 apart, whatever the pixels say.
    script->Press(0, At(0.2f, 0.2f)).Press(1, At(0.5f, 0.6f));
    // The first frame registers the pair and the second measures it: the root of 0.3 squared plus
    // 0.4 squared is 0.5. In pixels the same points are 324 by 768 apart.
    Frames(2);
    EXPECT_NEAR(controller->pinchDistance(), 0.5f, 1e-5f);
}

struct ClearanceCase {
    const char* name;
    float from;  // normalised distance before the move
    float to;    // after it
    // Whether the event comes in the very frame of the move.
    bool raised;
};

class PinchClearance : public Touch, public testing::WithParamInterface<ClearanceCase> {};

// The distance before the move decides, not the one after it. Going from 0.05 to 0.3 raises
// nothing in that frame, and the next frame compares 0.3 with 0.3, so the change of 0.25 is never
// reported. A start at 0.3 is already above the clearance.
TEST_P(PinchClearance, APinchIsRaisedOnlyOnceTheDistanceBeforeExceedsTheClearance) {
    const ClearanceCase& c = GetParam();
    script->Press(0, At(0.5f - c.from / 2, 0.5f)).Press(1, At(0.5f + c.from / 2, 0.5f));
    Frames(2);
    // Finger 0 stays at 0.5 - from / 2, so finger 1 goes to that point plus the new distance. For
    // 0.3 to 0.4 the fingers start at 0.35 and 0.65, and finger 1 ends at 0.75.
    script->MoveTo(1, At(0.5f - c.from / 2 + c.to, 0.5f));
    Frames(1);
    if (c.raised) {
        ASSERT_EQ(pinches.size(), 1u);
        EXPECT_NEAR(pinches[0], c.to - c.from, 1e-5f);
    } else {
        EXPECT_TRUE(pinches.empty());
        // The next frame measures against the distance above the clearance and reports.
        Frames(1);
        ASSERT_EQ(pinches.size(), 1u);
        EXPECT_NEAR(pinches[0], 0.f, 1e-6f);
    }
}

// The row's name becomes the end of the test's name, where GoogleTest accepts only letters, digits
// and underscores, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, PinchClearance,
                         testing::Values(ClearanceCase{"ApartAboveClearance", 0.3f, 0.4f, true},
                                         ClearanceCase{"TogetherAboveClearance", 0.4f, 0.25f, true},
                                         ClearanceCase{"ApartFromBelowClearance", 0.05f, 0.3f,
                                                       false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Touch, WithFewerThanTwoFingersThePinchStateClearsOnTheNextFrame) {
    script->Press(0, At(0.3f, 0.5f)).Press(1, At(0.7f, 0.5f));
    Frames(3);
    ASSERT_EQ(controller->pinchPointers().size(), 2u);
    ASSERT_GT(controller->pinchDistance(), 0.f);
    // The third frame already reported an offset of 0 for the resting fingers. It is dropped here
    // so that the last check sees only what comes after the release.
    pinches.clear();

    script->Release(1);
    Frames(1);
    EXPECT_EQ(Ids(), (std::vector<int>{0}));
    EXPECT_TRUE(controller->pinchPointers().empty());
    // Pair and distance are cleared together in the frame of the release. The finger that stays
    // down can then move without being measured against the old distance of 0.4.
    EXPECT_EQ(controller->pinchDistance(), 0.f);
    script->MoveTo(0, At(0.1f, 0.5f));
    Frames(3);
    EXPECT_TRUE(pinches.empty());
}

TEST_F(Touch, WithThreeFingersThePairIsTheTwoWhoseLatestEventIsOldest) {
    script->Press(0, At(0.3f, 0.5f)).Press(1, At(0.5f, 0.5f)).Press(2, At(0.5f, 0.9f));
    Frames(3);
    // The pair is fingers 0 and 1, at x 0.3 and 0.5. Finger 2 is tracked but takes no part in the
    // distance.
    EXPECT_NEAR(controller->pinchDistance(), 0.2f, 1e-5f);
    ASSERT_EQ(pinches.size(), 1u);
    pinches.clear();

    // Moving finger 0 makes it the newest: the pair becomes (1, 2), 0.4 apart. The pair is
    // registered first, then its distance is compared with the last pair's 0.2.
    script->MoveTo(0, At(0.2f, 0.5f));
    Frames(1);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 0}));
    ASSERT_EQ(controller->pinchPointers().size(), 2u);
    EXPECT_EQ(controller->pinchPointers()[0].pointerId(), 1);
    EXPECT_EQ(controller->pinchPointers()[1].pointerId(), 2);
    EXPECT_TRUE(pinches.empty());
    // Neither finger of the new pair has moved, yet an offset of 0.2 is raised: the last distance
    // is kept when the pair changes, and this frame is the first to measure fingers 1 and 2.
    Frames(1);
    ASSERT_EQ(pinches.size(), 1u);
    EXPECT_NEAR(pinches[0], 0.4f - 0.2f, 1e-5f);
}

TEST_F(Touch, EventsAreRepublishedInOrderAndEndOfDragKeepsThePointerDown) {
    std::vector<std::string> seen;
    // The inner lambda copies `what`, because the outer call's parameter is gone by the time an
    // event arrives; `seen` is shared by reference among all the handlers.
    auto note = [&](const char* what) {
        return [&seen, what](PointerEventData& e) {
            seen.push_back(what + std::to_string(e.pointerId()));
        };
    };
    controller->onPointerDownEvent.Subscribe(note("down"));
    controller->onBeginDragEvent.Subscribe(note("begin"));
    controller->onDragEvent.Subscribe(note("drag"));
    controller->onEndDragEvent.Subscribe(note("end"));
    // The only token that is kept, since this is the only subscription the test removes again.
    const auto upToken = controller->onPointerUpEvent.Subscribe(note("up"));

    script->Press(3, At(0.5f, 0.5f)).Wait(1).MoveTo(3, At(0.6f, 0.5f));
    Frames(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"down3", "begin3", "drag3"}));
    EXPECT_EQ(Ids(), (std::vector<int>{3}));
    script->Release(3);
    Frames(1);
    // The drag ends before the pointer goes up, and the pointer has left the controller's list
    // once the frame is over.
    EXPECT_EQ(seen, (std::vector<std::string>{"down3", "begin3", "drag3", "end3", "up3"}));
    EXPECT_TRUE(controller->pointerEvents().empty());

    EXPECT_TRUE(controller->onPointerUpEvent.Unsubscribe(upToken));
    EXPECT_FALSE(controller->onPointerUpEvent.Unsubscribe(upToken));
    script->Tap(4, At(0.2f, 0.2f));
    Frames(3);
    // The tap does not move, so no drag events follow its press. With the handler still subscribed
    // the last entry would be "up4".
    EXPECT_EQ(seen.back(), "down4");
}

TEST_F(Touch, NormalisedValuesOfADragDivideBySidesOfTheScreen) {
    Vec2 position{}, press{}, delta{};
    Vec3 movement{};
    // Every drag overwrites the four values, so the checks below see the last one, from (0.3, 0.2)
    // to (0.4, 0.5).
    controller->onDragEvent.Subscribe([&](PointerEventData& e) {
        position = Olvarn::Utils::CalcNormalizedPosition(e);
        press = Olvarn::Utils::CalcPressNormalizedPosition(e);
        movement = Olvarn::Utils::CalcNormalizedMovement(e);
        delta = Olvarn::Utils::CalcDeltaNormalized(e);
    });
    script->Press(0, At(0.1f, 0.1f))
        .Wait(1)
        .MoveTo(0, At(0.3f, 0.2f))
        .Wait(1)
        .MoveTo(0, At(0.4f, 0.5f));
    Frames(4);
    EXPECT_NEAR(position.x, 0.4f, 1e-5f);
    EXPECT_NEAR(position.y, 0.5f, 1e-5f);
    EXPECT_NEAR(press.x, 0.1f, 1e-5f);
    EXPECT_NEAR(press.y, 0.1f, 1e-5f);
    // Movement is counted from the press, 0.4 - 0.1 and 0.5 - 0.1, while delta covers only the
    // last step, 0.4 - 0.3 and 0.5 - 0.2.
    EXPECT_NEAR(movement.x, 0.3f, 1e-5f);
    EXPECT_NEAR(movement.y, 0.4f, 1e-5f);
    EXPECT_EQ(movement.z, 0.f);
    EXPECT_NEAR(delta.x, 0.1f, 1e-5f);
    EXPECT_NEAR(delta.y, 0.3f, 1e-5f);
}

struct MirrorCase {
    const char* name;
    int width;
    int height;
    Vec2 press;
    Vec2 mirrored;
};

class VirtualPointer : public Touch, public testing::WithParamInterface<MirrorCase> {};

// A point is mirrored as twice the half side minus the coordinate, with the half taken in whole
// pixels. For a width of 1080 that is 2 * 540 - 100 = 980; a width of 1081 also halves to 540 and
// gives 980, not 981. The heights 1920 and 1921 both give 1620 in the same way.
TEST_P(VirtualPointer, HoldingTheKeyMirrorsTheMouseThroughTheScreenCentre) {
    const MirrorCase& c = GetParam();
    Screen::SetSize(c.width, c.height);
    controller->sceneObject().GetComponent<RectTransform>()->SetSizeDelta({c.width, c.height});
    // Held one frame ahead of the press, because a press in the same frame would be handled before
    // the key is seen.
    script->KeyDown(Key::G);
    Frames(1);  // the key is read at the end of the frame
    EXPECT_TRUE(controller->virtualMultiTouch());

    script->Press(kMousePointerId, c.press);
    Frames(1);
    ASSERT_EQ(Ids(), (std::vector<int>{kMousePointerId, kMousePointerId - kVirtualOffset}));
    const Olvarn::TrackedPointer& twin = controller->pointerEvents()[1];
    EXPECT_TRUE(twin.isVirtual());
    EXPECT_EQ(twin.position(), c.mirrored);

    script->Release(kMousePointerId);
    Frames(1);
    // Releasing the mouse takes the twin away with it, although the script never released the
    // twin.
    EXPECT_TRUE(controller->pointerEvents().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, VirtualPointer,
    testing::Values(MirrorCase{"Phone", 1080, 1920, {100, 300}, {980, 1620}},
                    MirrorCase{"OddWidthUsesTheIntegerHalf", 1081, 1921, {100, 300}, {980, 1620}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Touch, OneMouseWithTheKeyHeldPinchesAroundTheScreenCentre) {
    script->KeyDown(Key::G);
    Frames(1);
    // 0.15 right of the centre: the twin is 0.15 left, 0.3 apart; dragging out to 0.25 makes 0.5.
    script->Press(kMousePointerId, At(0.65f, 0.5f))
        .Wait(2)
        .MoveTo(kMousePointerId, At(0.75f, 0.5f));
    // Two frames register and measure mouse and twin at x 0.65 and 0.35. The move falls into the
    // third frame, where the twin follows to 0.25 and the distance grows from 0.3 to 0.5.
    Frames(2);
    EXPECT_NEAR(controller->pinchDistance(), 0.3f, 1e-5f);
    Frames(1);
    ASSERT_EQ(pinches.size(), 1u);
    EXPECT_NEAR(pinches[0], 0.2f, 1e-5f);

    // Letting go of the key stops making twins; the old twin stays until the release.
    script->KeyUp(Key::G);
    Frames(1);
    EXPECT_FALSE(controller->virtualMultiTouch());
    script->MoveTo(kMousePointerId, At(0.8f, 0.5f));
    Frames(1);
    // Only the mouse had a new event, so it moves behind the twin, which now has the oldest latest
    // event.
    EXPECT_EQ(Ids(), (std::vector<int>{kMousePointerId - kVirtualOffset, kMousePointerId}));
    script->Release(kMousePointerId);
    Frames(1);
    EXPECT_TRUE(controller->pointerEvents().empty());
}

// A component written for pointer events, on an object the pointer never hits.
class PointerJournal final : public Component,
                             public PointerDownHandler,
                             public DragHandler,
                             public PointerUpHandler {
public:
    ENGINE_COMPONENT(PointerJournal)
    std::vector<std::string> lines;
    void OnPointerDown(PointerEventData& e) override {
        lines.push_back("down" + std::to_string(e.pointerId()));
    }
    void OnDrag(PointerEventData& e) override {
        lines.push_back("drag" + std::to_string(e.pointerId()));
    }
    void OnPointerUp(PointerEventData& e) override {
        lines.push_back("up" + std::to_string(e.pointerId()));
    }
};

// The listener's object is not under the canvas, so the UI raycast cannot reach it and each line
// in the journal has come through the listener. The begin and end of the drag leave no line
// because the journal has no handler for them.
TEST_F(Touch, AListenerHandsTheControllersEventsToItsObjectsHandlers) {
    SceneObject& object = world.CreateObject("Listener");
    auto& journal = object.AddComponent<PointerJournal>();
    auto& listener = object.AddComponent<TouchControlListener>();
    // The controller is looked up by the time this frame is over; the script starts only after
    // that, so no event is missed.
    Frames(1);
    EXPECT_EQ(listener.controller(), controller);

    script->Press(0, At(0.5f, 0.5f)).Wait(1).MoveTo(0, At(0.6f, 0.5f)).Wait(1).Release(0);
    Frames(4);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"down0", "drag0", "up0"}));

    // Only the listener component goes; the journal stays on its object and would still write if
    // anything called it. The empty events then show that the listener took back its
    // subscriptions.
    world.Destroy(listener);
    journal.lines.clear();
    script->Tap(1, At(0.5f, 0.5f));
    Frames(3);
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_TRUE(controller->onPointerDownEvent.empty());
    EXPECT_TRUE(controller->onDragEvent.empty());
    EXPECT_TRUE(controller->onPointerUpEvent.empty());
}

TEST_F(Touch, AListenerWithoutAControllerDoesNothing) {
    // The fixture's `controller` pointer must not be used after this line.
    world.Destroy(controller->sceneObject());
    SceneObject& object = world.CreateObject("Listener");
    object.AddComponent<PointerJournal>();
    auto& listener = object.AddComponent<TouchControlListener>();
    // Catches messages from both the failed lookup in the frame and the destruction that follows,
    // where a listener without a controller has nothing to unsubscribe from.
    LogCapture log;
    Frames(1);
    EXPECT_EQ(listener.controller(), nullptr);
    world.Destroy(object);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
