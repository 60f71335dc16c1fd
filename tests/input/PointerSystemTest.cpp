/*
 * Checks how PointerSystem turns scripted input into pointer events on scene objects. In each
 * frame the pointers are cast through the raycasters, the hits are sorted, and enter, exit, press,
 * drag and release events go to handler components. The test components here stand at both ends of
 * that path: rectangles and a raycaster supply hits, and handlers write what they receive into a
 * shared list. Tests queue script steps, run frames until the script is idle, then compare the
 * list, so both the events and their order count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PointerHandlers.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Raycaster.h"
#include "engine/input/ScriptedInputSource.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

// A screen rectangle (x, y, width, height in pixels) that the test raycaster can hit.
class ScreenRect final : public Component {
public:
    ENGINE_COMPONENT(ScreenRect)
    Vec4 rect{0, 0, 0, 0};
    // Smaller is nearer. Where rectangles overlap, this decides which one the pointer hits.
    float distance = 1;
};

// Hits every ScreenRect under the pointer: a stand-in for the physics and UI raycasters.
class RectRaycaster final : public Raycaster {
public:
    ENGINE_COMPONENT(RectRaycaster)
    int order = 0;
    int sortOrder() const override { return order; }
    void Raycast(const PointerEventData& pointer, std::vector<RaycastResult>& results) override {
        // Cleared once, before the loop, because the hits of all scene roots gather in it. As a
        // member it keeps its capacity between casts, which the allocation test relies on.
        rects.clear();
        for (const auto& root : world().activeScene().roots()) root->GetComponentsInChildren(rects);
        const Vec2 p = pointer.position();
        for (ScreenRect* r : rects) {
            // The far edges are excluded: a rectangle at 0 with width 100 takes x = 99.9 but not x
            // = 100, so rectangles that touch do not share a pixel.
            if (p.x >= r->rect.x && p.x < r->rect.x + r->rect.z && p.y >= r->rect.y &&
                p.y < r->rect.y + r->rect.w) {
                // Only the object and the distance are filled in, and hits are added in scene
                // order. The raycaster, the screen position and the sorting come from
                // PointerSystem.
                RaycastResult hit;
                hit.object = Handle<SceneObject>(&r->sceneObject());
                hit.distance = r->distance;
                results.push_back(hit);
            }
        }
    }
    std::vector<ScreenRect*> rects;
};

// Writes "<label> <event> <pointer id>" for every pointer event it gets.
class Journal final : public Component,
                      public PointerDownHandler,
                      public PointerUpHandler,
                      public BeginDragHandler,
                      public DragHandler,
                      public EndDragHandler,
                      public PointerEnterHandler,
                      public PointerExitHandler {
public:
    ENGINE_COMPONENT(Journal)
    std::vector<std::string>* lines = nullptr;
    // Kept apart from the object's name so that two journals on one object can be told apart.
    std::string label;
    void Note(const char* event, const PointerEventData& p) {
        lines->push_back(label + " " + event + " " + std::to_string(p.pointerId()));
    }
    void OnPointerDown(PointerEventData& p) override { Note("down", p); }
    void OnPointerUp(PointerEventData& p) override { Note("up", p); }
    void OnBeginDrag(PointerEventData& p) override { Note("begin", p); }
    void OnDrag(PointerEventData& p) override { Note("drag", p); }
    void OnEndDrag(PointerEventData& p) override { Note("end", p); }
    void OnPointerEnter(PointerEventData& p) override { Note("enter", p); }
    void OnPointerExit(PointerEventData& p) override { Note("exit", p); }
};

// Only presses and releases, like a button.
class PressOnly final : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    ENGINE_COMPONENT(PressOnly)
    std::vector<std::string>* lines = nullptr;
    void OnPointerDown(PointerEventData&) override { lines->push_back("button down"); }
    void OnPointerUp(PointerEventData&) override { lines->push_back("button up"); }
};

// Watches every pointer on every pass and reports nothing, like the tap-pattern unlock.
class Watcher final : public Raycaster {
public:
    ENGINE_COMPONENT(Watcher)
    std::vector<std::string> seen;
    void Raycast(const PointerEventData& pointer, std::vector<RaycastResult>&) override {
        // Writes "<frame>:<pointer id>" and then "+" while pressed or "-" if not, so "2:1+" is
        // pointer 1 pressed in frame 2. No result is added, so this raycaster can never make an
        // object the target.
        seen.push_back(std::to_string(world().time().frameCount) + ":" +
                       std::to_string(pointer.pointerId()) + (pointer.pressed() ? "+" : "-"));
    }
};

class PointerEvents : public testing::Test {
protected:
    PointerEvents() {
        script = static_cast<ScriptedInputSource*>(
            world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
        // Without this raycaster no rectangle could be hit. A test that adds another one gets each
        // hit twice.
        world.CreateObject("Raycaster").AddComponent<RectRaycaster>();
    }
    Journal& Target(const std::string& label, Vec4 rect, Transform* parent = nullptr) {
        // The object takes the label as its name. With a null parent it is a root of the scene;
        // otherwise its hover also counts for the parent.
        SceneObject& object = world.CreateObject(label, parent);
        object.AddComponent<ScreenRect>().rect = rect;
        Journal& journal = object.AddComponent<Journal>();
        journal.lines = &lines;
        journal.label = label;
        return journal;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(1.f / 60.f);
    }
    void RunScript() {
        // The limit of 1000 frames keeps a script that never becomes idle from hanging the test.
        // The frame after the loop lets the system drop a touch that was released in the last
        // scripted frame.
        for (int i = 0; i < 1000 && !script->idle(); ++i) Frames(1);
        Frames(1);
    }
    std::vector<std::string> LinesOf(const std::string& label) const {
        std::vector<std::string> out;
        for (const auto& line : lines) {
            // The space after the label belongs to the match, so asking for "A" does not return
            // the lines of "Animation". The label and the space are cut off: "Piece drag 0"
            // becomes "drag 0".
            if (line.rfind(label + " ", 0) == 0) out.push_back(line.substr(label.size() + 1));
        }
        return out;
    }

    World world;
    ScriptedInputSource* script = nullptr;
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

TEST_F(PointerEvents, TwoPointersDragTwoObjectsAtTheSameTime) {
    Target("A", {0, 0, 100, 100});
    Target("B", {200, 0, 100, 100});
    script->Press(0, {50, 50}).Press(1, {250, 50});
    // Each glide takes three frames, giving three drags per object. The first step takes y from 50
    // to about 167, beyond the edge at 100, so the exit comes before the drag begins. Pointer 1 is
    // released in the frame of its last step, pointer 0 one frame later.
    script->MoveTo(0, {50, 400}, 3).MoveTo(1, {250, 400}, 3).Wait(3);
    script->Release(1).Wait(1).Release(0);
    RunScript();

    const Lines a{"enter 0", "down 0", "exit 0", "begin 0", "drag 0",
                  "drag 0",  "drag 0", "end 0",  "up 0"};
    EXPECT_EQ(LinesOf("A"), a);
    const Lines b{"enter 1", "down 1", "exit 1", "begin 1", "drag 1",
                  "drag 1",  "drag 1", "end 1",  "up 1"};
    EXPECT_EQ(LinesOf("B"), b);
    EXPECT_TRUE(world.System<PointerSystem>().pointers().empty());
}

TEST_F(PointerEvents, ADragThatLeavesItsObjectKeepsItsEventsAndOthersGetNone) {
    Target("Piece", {0, 0, 100, 100});
    Target("Other", {300, 0, 100, 100});
    script->Press(0, {50, 50})
        .Wait(1)
        .MoveTo(0, {350, 50})
        .Wait(1)
        .MoveTo(0, {600, 600})
        .Wait(1)
        .Release(0);
    RunScript();

    // Hover and drag are tracked apart: the exit follows the pointer's position, while drag, end
    // and up stay with the object that was pressed, even at (600, 600), where nothing lies under
    // the pointer.
    EXPECT_EQ(LinesOf("Piece"), (Lines{"enter 0", "down 0", "exit 0", "begin 0", "drag 0", "drag 0",
                                       "end 0", "up 0"}));
    // The pointer only passed over the other object.
    EXPECT_EQ(LinesOf("Other"), (Lines{"enter 0", "exit 0"}));
}

struct ThresholdCase {
    const char* name;
    float threshold;
    float move;
    bool drags;
};

class DragThreshold : public PointerEvents, public testing::WithParamInterface<ThresholdCase> {};

TEST_P(DragThreshold, APressTurnsIntoADragOnceItHasMovedTheThreshold) {
    const ThresholdCase c = GetParam();
    world.System<PointerSystem>().SetDragThreshold(c.threshold);
    Target("A", {0, 0, 200, 200});
    // The factors 0.6 and 0.8 form a direction of length 1, so the pointer travels exactly c.move
    // pixels. For a move of 10 it shifts by 6 and 8: neither axis reaches a threshold of 10, but
    // the distance does, so a check per axis would fail the "Exactly" case.
    script->Press(0, {50, 50}).Wait(1).MoveTo(0, {50 + c.move * 0.6f, 50 + c.move * 0.8f}).Wait(1);
    Frames(2);
    // Read while the press is still down, because the touch's record is gone once the release has
    // played out.
    const PointerEventData* pointer = world.System<PointerSystem>().FindPointer(0);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->dragging(), c.drags);
    EXPECT_EQ(pointer->clickCandidate(), !c.drags);
    script->Release(0);
    RunScript();
    const Lines dragged{"enter 0", "down 0", "begin 0", "drag 0", "end 0", "up 0", "exit 0"};
    const Lines tapped{"enter 0", "down 0", "up 0", "exit 0"};
    EXPECT_EQ(LinesOf("A"), c.drags ? dragged : tapped);
}

// The threshold itself counts as a drag: 10 of 10 drags, 9.9 does not. With a threshold of 0 the
// pointer must still have moved, or every press would be a drag at once.
INSTANTIATE_TEST_SUITE_P(Cases, DragThreshold,
                         testing::Values(ThresholdCase{"JustShort", 10, 9.9f, false},
                                         ThresholdCase{"Exactly", 10, 10, true},
                                         ThresholdCase{"Beyond", 10, 40, true},
                                         ThresholdCase{"ZeroStillNeedsAMove", 0, 0, false},
                                         ThresholdCase{"ZeroAndAnyMove", 0, 1, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PointerEvents, PressReleaseAndExitComeInOrder) {
    // A tap: the touch enters, presses, releases and leaves as it lifts.
    Target("Button", {0, 0, 100, 100});
    script->Press(0, {10, 10}).Wait(1).Release(0);
    RunScript();
    EXPECT_EQ(LinesOf("Button"), (Lines{"enter 0", "down 0", "up 0", "exit 0"}));

    // Sliding off while pressed: the exit comes at once, the release later, still to the button.
    lines.clear();
    // The slide of 140 pixels stays below this threshold, so no drag begins and only the exit and
    // the later release are left to compare.
    world.System<PointerSystem>().SetDragThreshold(1000);
    script->Press(0, {10, 10}).Wait(1).MoveTo(0, {150, 10}).Wait(1).Release(0);
    RunScript();
    EXPECT_EQ(LinesOf("Button"), (Lines{"enter 0", "down 0", "exit 0", "up 0"}));

    // The mouse stays after its release and exits when it moves away.
    lines.clear();
    script->MoveTo(kMousePointerId, {20, 20})
        .Wait(1)
        .Press(kMousePointerId, {20, 20})
        .Wait(1)
        .Release(kMousePointerId)
        .Wait(1)
        .MoveTo(kMousePointerId, {500, 500});
    RunScript();
    EXPECT_EQ(LinesOf("Button"), (Lines{"enter -1", "down -1", "up -1", "exit -1"}));
    // A touch's record ends after its release, but the mouse keeps one while it merely hovers.
    // That is why its exit above waits for the move away.
    EXPECT_NE(world.System<PointerSystem>().FindPointer(kMousePointerId), nullptr);
}

TEST_F(PointerEvents, HoverCountsDescendantsSoMovingOntoAChildDoesNotLeaveItsParent) {
    Journal& button = Target("Button", {0, 0, 200, 100});
    // The child lies on top of the parent (nearer), as a button's face does.
    Target("Face", {0, 0, 100, 100}, &button.transform())
        .sceneObject()
        .GetComponent<ScreenRect>()
        ->distance = 0.5f;
    // At x = 150 only the button is hit; at x = 50 the face lies on top. Going onto the face
    // enters it without leaving the button, going back leaves just the face, and x = 500 leaves
    // the button.
    script->MoveTo(kMousePointerId, {150, 50})
        .Wait(1)
        .MoveTo(kMousePointerId, {50, 50})
        .Wait(1)
        .MoveTo(kMousePointerId, {150, 50})
        .Wait(1)
        .MoveTo(kMousePointerId, {500, 50});
    RunScript();
    EXPECT_EQ(LinesOf("Button"), (Lines{"enter -1", "exit -1"}));
    EXPECT_EQ(LinesOf("Face"), (Lines{"enter -1", "exit -1"}));
    EXPECT_EQ(lines, (Lines{"Button enter -1", "Face enter -1", "Face exit -1", "Button exit -1"}));
}

TEST_F(PointerEvents, EventsGoToTheNearestAncestorWithAnEnabledHandler) {
    SceneObject& button = world.CreateObject("Button");
    PressOnly& disabled = button.AddComponent<PressOnly>();
    // The disabled component gets the list too, so an event wrongly sent to it would show up as an
    // extra line.
    disabled.lines = &lines;
    disabled.SetEnabled(false);
    button.AddComponent<PressOnly>().lines = &lines;
    SceneObject& face = world.CreateObject("Face", &button.transform());
    // Only the face has a rectangle and only its parent has handlers, so the press must climb from
    // the object that was hit to the button.
    face.AddComponent<ScreenRect>().rect = {0, 0, 100, 100};
    script->Press(0, {10, 10}).Wait(1).Release(0);
    RunScript();
    EXPECT_EQ(lines, (Lines{"button down", "button up"}));
}

// A button's click and its press animation sit side by side on one object: both hear every
// event, in component order, unless one of them takes the object away.
TEST_F(PointerEvents, EveryHandlerOnTheTargetGetsTheEventInComponentOrder) {
    Journal& first = Target("Button", {0, 0, 100, 100});
    Journal& second = first.sceneObject().AddComponent<Journal>();
    second.lines = &lines;
    second.label = "Animation";
    script->Press(0, {10, 10}).Wait(1).Release(0);
    RunScript();
    EXPECT_EQ(lines,
              (Lines{"Button enter 0", "Animation enter 0", "Button down 0", "Animation down 0",
                     "Button up 0", "Animation up 0", "Button exit 0", "Animation exit 0"}));
}

class Deactivates final : public Component, public PointerDownHandler {
public:
    ENGINE_COMPONENT(Deactivates)
    void OnPointerDown(PointerEventData&) override { sceneObject().SetActive(false); }
};

TEST_F(PointerEvents, AHandlerThatDeactivatesTheTargetEndsTheDelivery) {
    SceneObject& button = world.CreateObject("Button");
    button.AddComponent<ScreenRect>().rect = {0, 0, 100, 100};
    // Component order matters here: this one must come before PressOnly, so that the object is
    // already inactive when PressOnly's turn comes. The later release must not reach it either.
    button.AddComponent<Deactivates>();
    button.AddComponent<PressOnly>().lines = &lines;
    script->Press(0, {10, 10}).Wait(1).Release(0);
    RunScript();
    EXPECT_TRUE(lines.empty());
}

TEST_F(PointerEvents, ResultsAreSortedBySortOrderThenDistance) {
    // This second raycaster hits the same two rectangles as the fixture's own, which makes four
    // results. Higher sort orders come first, and within one raycaster the smaller distance does.
    world.CreateObject("Overlay").AddComponent<RectRaycaster>().order = 10;
    Target("Near", {0, 0, 100, 100}).sceneObject().GetComponent<ScreenRect>()->distance = 1;
    Target("Far", {0, 0, 100, 100}).sceneObject().GetComponent<ScreenRect>()->distance = 5;
    std::vector<RaycastResult> results;
    auto& system = world.System<PointerSystem>();
    // The press gives pointer 0 a record, which the direct Raycast call below needs as its
    // argument.
    script->Press(0, {10, 10});
    Frames(1);
    system.Raycast(*system.FindPointer(0), results);
    ASSERT_EQ(results.size(), 4u);
    // Both hits of the overlay raycaster first, each raycaster's hits nearest first.
    EXPECT_EQ(results[0].raycaster->sortOrder(), 10);
    EXPECT_EQ(results[0].object->name(), "Near");
    EXPECT_EQ(results[1].object->name(), "Far");
    EXPECT_EQ(results[2].raycaster->sortOrder(), 0);
    EXPECT_EQ(results[2].object->name(), "Near");
    EXPECT_EQ(results[0].screenPosition, Vec2(10, 10));
}

TEST_F(PointerEvents, AWatchingRaycasterSeesEveryPointerOnEveryPassAndTakesNothing) {
    Watcher& watcher = world.CreateObject("Watcher").AddComponent<Watcher>();
    SceneObject& button = world.CreateObject("Button");
    button.AddComponent<ScreenRect>().rect = {0, 0, 100, 100};
    button.AddComponent<PressOnly>().lines = &lines;

    // Neither the mouse at (300, 300) nor touch 1 at (400, 400) is over the button, yet both are
    // cast on each pass they exist in. The frame numbers in the expected list start at 1 because
    // no frame has run before the script.
    script->MoveTo(kMousePointerId, {300, 300})
        .Press(0, {10, 10})
        .Wait(1)
        .Press(1, {400, 400})
        .Wait(1)
        .Release(0)
        .Wait(1)
        .Release(1);
    RunScript();
    // Frame 1: the hovering mouse and touch 0 pressed; frame 2: touch 1 joins; frame 3: touch 0
    // releases (it reads released on that pass); frame 4: touch 1 releases; frame 5: only the
    // mouse.
    const Lines expected{"1:-1-", "1:0+", "2:-1-", "2:0+", "2:1+", "3:-1-",
                         "3:0-",  "3:1+", "4:-1-", "4:1-", "5:-1-"};
    EXPECT_EQ(watcher.seen, expected);
    EXPECT_EQ(lines, (Lines{"button down", "button up"}));
}

// Destroys its own object when the drag begins.
class SelfDestroyingDrag final : public Component, public DragHandler, public EndDragHandler {
public:
    ENGINE_COMPONENT(SelfDestroyingDrag)
    int drags = 0;
    // Points to a counter in the test, because the component goes away with its object and could
    // not be read afterwards.
    int* ends = nullptr;
    void OnDrag(PointerEventData&) override {
        ++drags;
        // Destroys the object from inside its own callback. The system must cope with a target
        // that is gone and send it no end of the drag.
        world().Destroy(sceneObject());
    }
    void OnEndDrag(PointerEventData&) override { ++*ends; }
};

// Throws on every cast.
class BrokenRaycaster final : public Raycaster {
public:
    ENGINE_COMPONENT(BrokenRaycaster)
    void Raycast(const PointerEventData&, std::vector<RaycastResult>& results) override {
        results.emplace_back();  // a half-written result must not survive the error
        throw std::runtime_error("raycaster failed on purpose");
    }
};

// Throws from its press handler.
class Thrower final : public Component, public PointerDownHandler {
public:
    ENGINE_COMPONENT(Thrower)
    void OnPointerDown(PointerEventData&) override {
        throw std::runtime_error("handler failed on purpose");
    }
};

TEST_F(PointerEvents, HandlersAndRaycastersThatDestroyOrThrowDoNotStopThePass) {
    int ends = 0;
    SceneObject& piece = world.CreateObject("Piece");
    piece.AddComponent<ScreenRect>().rect = {0, 0, 100, 100};
    piece.AddComponent<SelfDestroyingDrag>().ends = &ends;
    SceneObject& bad = world.CreateObject("Bad");
    bad.AddComponent<ScreenRect>().rect = {200, 0, 100, 100};
    bad.AddComponent<Thrower>();
    Target("Good", {400, 0, 100, 100});

    world.CreateObject("Broken").AddComponent<BrokenRaycaster>();
    // Must exist before the frames run, since it is how the test sees exceptions that the pass
    // catches and logs.
    LogCapture log;
    // Pointer 1 presses the throwing object before pointer 2 presses Good in the same pass, so
    // Good's events show that the pass went on. Pointer 0 moves about 113 pixels to start the drag
    // that destroys Piece, then moves again and is released with its target gone.
    script->Press(0, {10, 10})
        .Press(1, {210, 10})
        .Press(2, {410, 10})
        .Wait(1)
        .MoveTo(0, {90, 90})
        .Wait(1)
        .MoveTo(0, {95, 95})
        .Wait(1)
        .Release(0)
        .Release(1)
        .Release(2);
    RunScript();
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "handler failed on purpose"));
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "raycaster failed on purpose"));
    EXPECT_EQ(LinesOf("Good"), (Lines{"enter 2", "down 2", "up 2", "exit 2"}));
}

// Counts drag events without allocating.
class DragCounter final : public Component, public DragHandler {
public:
    ENGINE_COMPONENT(DragCounter)
    int drags = 0;
    void OnDrag(PointerEventData&) override { ++drags; }
};

TEST_F(PointerEvents, SteadyDraggingAllocatesNothing) {
    SceneObject& piece = world.CreateObject("Piece");
    piece.AddComponent<ScreenRect>().rect = {0, 0, 100, 100};
    DragCounter& counter = piece.AddComponent<DragCounter>();
    auto* raycaster = world.FindObjectOfType<RectRaycaster>();
    raycaster->rects.reserve(8);
    // Both touches start on the one piece, so two drags run on it. Glides of 400 frames outlast
    // the 120 frames run below, so neither a release nor a new press falls into the measured
    // stretch.
    script->Press(0, {10, 10})
        .Press(1, {60, 60})
        .MoveTo(0, {500, 500}, 400)
        .MoveTo(1, {10, 500}, 400);
    Frames(20);  // warm up: records, hover lists and result buffers take their size
    const auto before = testing_support::AllocationCount();
    Frames(100);
    EXPECT_EQ(testing_support::AllocationCount() - before, 0u);
    // Two pointers over 100 measured frames give 200 drags at one event each per frame. Going
    // above that takes drags from the warm-up too, so this also shows that the measured frames
    // really were dragging.
    EXPECT_GT(counter.drags, 200);
}

// Notes, on every release it gets, whether the release was a click.
class ClickReader final : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    ENGINE_COMPONENT(ClickReader)
    std::vector<bool> clicks;
    void OnPointerDown(PointerEventData&) override {}
    void OnPointerUp(PointerEventData& pointer) override {
        // The flag has to be read inside the handler, since it is cleared when the release is
        // over.
        clicks.push_back(pointer.clickCandidate());
    }
};

struct ClickCase {
    const char* name;
    int pointerId;
    Vec2 releaseAt;   // the press is at (50, 50) on a 100 x 100 button
    float threshold;  // drag threshold, pixels
    bool click;
};

class ReleaseClick : public PointerEvents, public testing::WithParamInterface<ClickCase> {};

TEST_P(ReleaseClick, AReleaseHandlerReadsAClickOnlyForAPressReleasedOnItsObjectWithoutADrag) {
    const ClickCase c = GetParam();
    world.System<PointerSystem>().SetDragThreshold(c.threshold);
    SceneObject& button = world.CreateObject("Button");
    button.AddComponent<ScreenRect>().rect = {0, 0, 100, 100};
    ClickReader& reader = button.AddComponent<ClickReader>();
    // A child face: releasing over it is releasing over the button.
    world.CreateObject("Face", &button.transform()).AddComponent<ScreenRect>().rect = {60, 60, 40,
                                                                                       40};
    // Gives the button a drag handler, so the "Dragged" case has something to drag.
    button.AddComponent<DragCounter>();
    script->Press(c.pointerId, {50, 50})
        .Wait(1)
        .MoveTo(c.pointerId, c.releaseAt)
        .Wait(1)
        .Release(c.pointerId);
    RunScript();
    EXPECT_EQ(reader.clicks, std::vector<bool>{c.click});
    const PointerEventData* record = world.System<PointerSystem>().FindPointer(c.pointerId);
    // A touch's record is gone by now and there is nothing to check. The mouse's record stays
    // after the release and must not keep the flag.
    if (record) {
        EXPECT_FALSE(record->clickCandidate()) << "the flag ends with the release";
    }
}

// The wobble moves about 2.8 pixels, below its threshold of 10. "Dragged" ends inside the button
// but has moved 40 pixels; "SlidOffWithoutADrag" stays below 1000 but ends outside at x = 150.
// Either one alone is enough to lose the click.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseClick,
    testing::Values(ClickCase{"TouchTap", 0, {50, 50}, 10, true},
                    ClickCase{"MouseClickWithAWobble", kMousePointerId, {52, 48}, 10, true},
                    ClickCase{"ReleasedOnAChild", 0, {70, 70}, 1000, true},
                    ClickCase{"Dragged", 0, {50, 90}, 10, false},
                    ClickCase{"SlidOffWithoutADrag", 0, {150, 50}, 1000, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PointerEvents, ACoverEndsThePressesInProgressAndDeliversNothingUntilItGoes) {
    Target("Piece", {0, 0, 100, 100});
    ClickReader& button = world.CreateObject("Button").AddComponent<ClickReader>();
    button.sceneObject().AddComponent<ScreenRect>().rect = {200, 0, 100, 100};
    Watcher& watcher = world.CreateObject("Watcher").AddComponent<Watcher>();
    auto& system = world.System<PointerSystem>();
    const int cover = 0;  // any address names a holder
    // Leaves touch 0 in the middle of a drag and touch 1 resting on the button. Neither is
    // released, so what ends them below is the cover.
    script->Press(0, {50, 50}).Press(1, {250, 50}).Wait(1).MoveTo(0, {50, 90}).Wait(1);
    RunScript();
    EXPECT_EQ(LinesOf("Piece"), (Lines{"enter 0", "down 0", "begin 0", "drag 0"}));

    system.SetCovered(&cover, true);
    system.SetCovered(&cover, true);  // idempotent: one holder, one cover
    lines.clear();
    Frames(1);
    EXPECT_EQ(LinesOf("Piece"), (Lines{"end 0", "up 0", "exit 0"})) << "the drag ends where it is";
    EXPECT_EQ(button.clicks, std::vector<bool>{false}) << "the press ends, and not as a click";
    // The fingers are still down in the input source; only the pointer records have ended.
    EXPECT_TRUE(system.pointers().empty());

    watcher.seen.clear();
    lines.clear();
    // Covers three things that happen under a cover: a held finger moves, a held finger lifts, and
    // a whole tap starts and ends on the button. None of them may be delivered now or made up for
    // later.
    script->MoveTo(0, {60, 60}).Wait(1).Release(1).Wait(1).Tap(2, {250, 50}).Wait(1);
    RunScript();
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(watcher.seen.empty()) << "no raycaster is consulted";
    EXPECT_EQ(button.clicks.size(), 1u);

    // The same address names the same holder, so one call takes back the cover although it was set
    // twice.
    system.SetCovered(&cover, false);
    EXPECT_FALSE(system.covered());
    // Touch 0 has been down since before the cover. Moving it back over the piece brings an enter
    // and, at its release, an exit, but no press, drag or release.
    script->MoveTo(0, {60, 20}).Wait(1).Release(0).Wait(1).Tap(2, {250, 50}).Wait(1);
    RunScript();
    // The finger held through the cover only hovers; a new press is a click again.
    EXPECT_EQ(LinesOf("Piece"), (Lines{"enter 0", "exit 0"}));
    EXPECT_EQ(button.clicks, (std::vector<bool>{false, true}));
}

}  // namespace
