/*
 * Builds a two-state controller, lets it settle for ten frames, then counts heap allocations over
 * 600 frames of parameter flips, cross-fades and clip events. The animator drives the "Body"
 * child, while the StepCounter beside it receives the "OnStep" messages. The count means something
 * only if events really fired, so the step total is checked as well.
 */
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "tests/support/AllocationCounter.h"

namespace engine {
namespace {

class StepCounter final : public Component {
public:
    ENGINE_COMPONENT(StepCounter)
    int steps = 0;
    bool HandleMessage(std::string_view message) override {
        if (message != "OnStep") return false;
        ++steps;
        return true;
    }
};

// Steady play (looping clips, cross-fades, parameter-driven transitions, events) allocates
// nothing once the animator is bound.
TEST(AnimatorAllocationTest, SteadyFramesAllocateNothing) {
    World world;
    SceneObject& walker = world.CreateObject("Walker");
    world.CreateObject("Body", &walker.transform());
    auto& counter = walker.AddComponent<StepCounter>();

    AnimatorController controller;
    controller.AddParameter("speed", AnimatorParameterType::Float);
    AnimationClip idle;
    idle.loop = true;
    idle.SetCurve("Body", "position.y", AnimationCurve::EaseInOut(0, 0, 0.5f, 0.1f));
    AnimationClip move = idle;
    move.SetCurve("Body", "rotation.z", AnimationCurve::Linear(0, -10, 0.5f, 10));
    move.AddEvent(0.25f, "OnStep");
    controller.AddState("Idle", idle);
    controller.AddState("Move", move);
    // Taken only after both states are added, since a growing state list could move them and leave
    // the references dangling.
    AnimatorState& idleState = controller.layers[0].states[0];
    AnimatorState& moveState = controller.layers[0].states[1];
    AnimatorTransition toMove{"Move", {{"speed", AnimatorConditionMode::Greater, 0.5f}}};
    toMove.duration = 0.5f;
    idleState.transitions.push_back(toMove);
    AnimatorTransition toIdle{"Idle", {{"speed", AnimatorConditionMode::Less, 0.5f}}};
    toIdle.duration = 0.5f;
    moveState.transitions.push_back(toIdle);
    Animator& animator = walker.AddComponent<Animator>();
    animator.SetController(controller);
    const std::int32_t speed = Animator::StringToHash("speed");
    // Warm-up: allocations made by binding and the first updates fall outside the counted scope.
    for (int i = 0; i < 10; ++i) world.RunFrame(1.f / 60);

    testing_support::AllocationScope allocations;
    for (int i = 0; i < 600; ++i) {
        // Speed flips every 60 frames: 0 for frames 0 to 59, 1 for 60 to 119, and so on.
        animator.SetFloat(speed, (i / 60) % 2 ? 1.f : 0.f);
        // Fires at frames 50, 150, up to 550, three times under each speed value.
        if (i % 100 == 50) animator.CrossFade("Idle", 0.25f);
        world.RunFrame(1.f / 60);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_GT(counter.steps, 5);
}

}  // namespace
}  // namespace engine
