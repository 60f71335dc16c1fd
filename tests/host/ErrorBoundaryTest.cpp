// Every place where the engine runs game code stops what that code throws in one way: the frame
// goes on, and one log line in one form names the object and component the error came from.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/StateBehaviour.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PointerHandlers.h"
#include "engine/input/Raycaster.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/routine/Routine.h"
#include "engine/tween/TweenShortcuts.h"
#include "tests/support/FrameCounter.h"

using namespace engine;

namespace {

enum class Boundary {
    FirstFrame,
    Frame,
    AfterFrame,
    Routine,
    Tween,
    Pointer,
    Animator,
    Trigger,
    Message
};
// Two kinds, because a handler that catches only std::exception would let a plain value through.
enum class Thrown { Exception, OtherValue };

// Throws from the one boundary it is armed for.
class Raiser final : public Component, public PointerDownHandler, public StateBehaviour {
public:
    ENGINE_COMPONENT(Raiser)
    Boundary armed = Boundary::Frame;
    // Both fields must be set before the object is activated, as the first hooks may throw at
    // once.
    Thrown thrown = Thrown::Exception;

    // Each hook below calls this with its own boundary, and all but the armed one return quietly,
    // so a single place throws per test.
    void Raise(Boundary boundary) const {
        if (boundary != armed) return;
        if (thrown == Thrown::Exception) throw std::runtime_error("failed on purpose");
        throw 42;
    }
    void OnFirstFrame() override { Raise(Boundary::FirstFrame); }
    void OnFrame() override { Raise(Boundary::Frame); }
    void OnAfterFrame() override { Raise(Boundary::AfterFrame); }
    void OnTriggerBegin(Collider&) override { Raise(Boundary::Trigger); }
    void OnPointerDown(PointerEventData&) override { Raise(Boundary::Pointer); }
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override {
        Raise(Boundary::Animator);
    }
    // False means the message was not handled; "Raise" counts as handled unless the throw cuts the
    // call short.
    bool HandleMessage(std::string_view message) override {
        if (message != "Raise") return false;
        Raise(Boundary::Message);
        return true;
    }
};

using testing_support::FrameCounter;

// Hits the thrower wherever the pointer is.
class HitsThrower final : public Raycaster {
public:
    ENGINE_COMPONENT(HitsThrower)
    Handle<SceneObject> target;
    // Fills in only the object, so the pointer event goes to the target whatever the position.
    void Raycast(const PointerEventData&, std::vector<RaycastResult>& results) override {
        RaycastResult hit;
        hit.object = target;
        results.push_back(hit);
    }
};

// The co_return makes this a coroutine, so the throw happens inside the routine's body. The raiser
// is held by reference and must outlive the routine.
Routine RaiseAtOnce(const Raiser& raiser) {
    raiser.Raise(Boundary::Routine);
    co_return;
}

struct Case {
    const char* name;
    Boundary boundary;
    const char* where;  // the component the line names
};

// The tween's line names Transform, since the tween is started on the transform even though the
// callback calls the raiser.
const Case kCases[] = {
    {"FirstFrameHook", Boundary::FirstFrame, "Raiser on 'Thrower'"},
    {"FrameHook", Boundary::Frame, "Raiser on 'Thrower'"},
    {"AfterFrameHook", Boundary::AfterFrame, "Raiser on 'Thrower'"},
    {"RoutineStep", Boundary::Routine, "Raiser on 'Thrower'"},
    {"TweenCallback", Boundary::Tween, "Transform on 'Thrower'"},
    {"PointerHandler", Boundary::Pointer, "Raiser on 'Thrower'"},
    {"AnimatorCallback", Boundary::Animator, "Raiser on 'Thrower'"},
    {"TriggerHook", Boundary::Trigger, "Raiser on 'Thrower'"},
    {"Message", Boundary::Message, "Raiser on 'Thrower'"},
};

// GoogleTest finds this by overload lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ErrorBoundary : public testing::TestWithParam<std::tuple<Case, Thrown>> {};

TEST_P(ErrorBoundary, TheFrameGoesOnAndOneLineNamesWhere) {
    const auto& [c, thrown] = GetParam();
    // Created before the world, so it also outlives it and catches whatever is logged in between.
    LogCapture log;
    World world;
    // The input system takes ownership; the reference is kept only to script the press below.
    auto& script = static_cast<ScriptedInputSource&>(
        *world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
    // Sits on another object, to show that one object's error does not cost the others their
    // hooks.
    FrameCounter& counter = world.CreateObject("Counter").AddComponent<FrameCounter>();
    SceneObject& thrower = world.CreateObject("Thrower");
    // Armed before its hooks can run.
    thrower.SetActive(false);
    Raiser& raiser = thrower.AddComponent<Raiser>();
    raiser.armed = c.boundary;
    raiser.thrown = thrown;
    thrower.SetActive(true);

    // Sets up what makes the armed boundary run. The three frame hooks need nothing more than the
    // frames below and fall to the default.
    switch (c.boundary) {
        case Boundary::Routine:
            StartRoutine(raiser, RaiseAtOnce(raiser));
            break;
        case Boundary::Tween:
            // Lasts 0.05 s, three frames of 1/60 s, so it completes well within the ten frames run
            // below.
            DOLocalMove(thrower.transform(), {1, 0, 0}, 0.05f).OnComplete([&raiser] {
                raiser.Raise(Boundary::Tween);
            });
            break;
        case Boundary::Pointer:
            world.CreateObject("Raycaster").AddComponent<HitsThrower>().target =
                Handle<SceneObject>(&thrower);
            script.Press(0, {10, 10}).Wait(2).Release(0);
            break;
        case Boundary::Animator: {
            AnimatorController controller;
            // The state refers to the same raiser that sits on the thrower, which is why the line
            // can name that component and object.
            controller.AddState("Idle").behaviours.push_back(&raiser);
            thrower.AddComponent<Animator>().SetController(std::move(controller));
            break;
        }
        case Boundary::Trigger: {
            thrower.AddComponent<BoxCollider>().SetTrigger(true);
            // Neither object is moved, so the two boxes overlap from the start and the trigger
            // begins once.
            SceneObject& other = world.CreateObject("Other");
            other.AddComponent<BoxCollider>();
            other.AddComponent<RigidBody>().SetKinematic(true);
            break;
        }
        case Boundary::Message:
            // Sent directly, outside any frame. A receiver that throws is not counted as having
            // handled the message, hence 0.
            EXPECT_EQ(thrower.SendMessage("Raise"), 0);
            break;
        default:
            break;
    }
    for (int i = 0; i < 10; ++i) ASSERT_NO_THROW(world.RunFrame(1.f / 60.f));

    // A thrown int carries no text of its own, so a fixed sentence stands in for it.
    const std::string what = thrown == Thrown::Exception
                                 ? "failed on purpose"
                                 : "a value that is not an exception was thrown";
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        if (line.level == LogLevel::Exception) lines.push_back(line.message);
    }
    // These two hooks run again each frame even after throwing, giving ten lines; the other
    // boundaries are reached once. The count is asserted, as front() needs at least one line.
    const bool everyFrame = c.boundary == Boundary::Frame || c.boundary == Boundary::AfterFrame;
    ASSERT_EQ(lines.size(), everyFrame ? 10u : 1u);
    // For example: "Raiser on 'Thrower': failed on purpose".
    EXPECT_EQ(lines.front(), std::string(c.where) + ": " + what);
    EXPECT_EQ(counter.frames, 10);
    EXPECT_EQ(counter.afterFrames, 10);
}

// Nine boundaries times two kinds of throw make 18 tests, named like TweenCallbackOtherValue.
INSTANTIATE_TEST_SUITE_P(Boundaries, ErrorBoundary,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Thrown::Exception, Thrown::OtherValue)),
                         [](const testing::TestParamInfo<ErrorBoundary::ParamType>& row) {
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) == Thrown::Exception ? "Exception"
                                                                                 : "OtherValue");
                         });

}  // namespace
