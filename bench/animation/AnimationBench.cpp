// Animator cost per frame, beside the same curves evaluated and written plainly.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.f / 60;

// A walker's clip: a bob, a sway and a squash on its body, 0.5 s looping.
AnimationClip WalkClip(float height) {
    AnimationClip clip;
    clip.loop = true;
    AnimationCurve bob;
    bob.AddKey(0, 0);
    bob.AddKey(0.25f, height);
    bob.AddKey(0.5f, 0);
    // BM_PlainCurvesPerFrame reads these curves by index, so their order (bob, sway, squash) must
    // stay.
    clip.SetCurve("Body", "position.y", bob);
    clip.SetCurve("Body", "rotation.z", AnimationCurve::Linear(0, -5, 0.5f, 5));
    clip.SetCurve("Body", "scale.y", AnimationCurve::EaseInOut(0, 1, 0.5f, 0.9f));
    return clip;
}

AnimatorController WalkerController() {
    // Both states play the same three curves and differ only in the bob's height, so neither has
    // more curves to evaluate than the other.
    AnimatorController controller;
    controller.AddParameter("moving", AnimatorParameterType::Bool);
    controller.AddState("Idle", WalkClip(0.02f));
    controller.AddState("Move", WalkClip(0.1f));
    AnimatorTransition toMove{"Move", {{"moving", AnimatorConditionMode::If, 0}}};
    toMove.duration = 0.5f;
    AnimatorTransition toIdle{"Idle", {{"moving", AnimatorConditionMode::IfNot, 0}}};
    toIdle.duration = 0.5f;
    // Index 0 is Idle and 1 is Move, after the order of the AddState calls.
    controller.layers[0].states[0].transitions.push_back(toMove);
    controller.layers[0].states[1].transitions.push_back(toIdle);
    return controller;
}

// Averages over the iterations, so it has to be called after the timing loop has finished.
void ReportAllocations(benchmark::State& state, std::uint64_t allocations) {
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations) /
                                                       static_cast<double>(state.iterations()));
}

// N walkers, half of them switching between Idle and Move (cross-fading) every half second.
void BM_AnimatorsPerFrame(benchmark::State& state) {
    World world;
    const AnimatorController controller = WalkerController();
    std::vector<Animator*> animators;
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& walker = world.CreateObject("Walker");
        // The child must be called "Body", the name the clip's curves address.
        world.CreateObject("Body", &walker.transform());
        auto& animator = walker.AddComponent<Animator>();
        animator.SetController(controller);
        animators.push_back(&animator);
    }
    // Hashed once here, to keep string hashing out of the timed loop.
    const std::int32_t moving = Animator::StringToHash("moving");
    int frame = 0;
    // Five untimed frames let first-frame work happen before allocations are counted.
    for (int i = 0; i < 5; ++i) world.RunFrame(kFrame);
    testing_support::AllocationScope allocations;
    for (auto _ : state) {
        // Flips every 30 frames, which is 0.5 s at 1/60 s each: false for frames 1 to 29, true for
        // 30 to 59, false again from 60.
        const bool move = (++frame / 30) % 2 == 1;
        // Every second walker: with 100 of them, 50 switch and 50 are left alone.
        for (std::size_t i = 0; i < animators.size(); i += 2) animators[i]->SetBool(moving, move);
        world.RunFrame(kFrame);
    }
    ReportAllocations(state, allocations.count());
    // Counts walkers, not frames, so the rates of both sizes and of the baseline compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorsPerFrame)->Arg(100)->Arg(1000);

// The baseline: the same three curves per walker, evaluated and written by hand (no states, no
// fades, no frame loop).
void BM_PlainCurvesPerFrame(benchmark::State& state) {
    World world;
    const AnimationClip clip = WalkClip(0.1f);
    std::vector<Transform*> bodies;
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& walker = world.CreateObject("Walker");
        bodies.push_back(&world.CreateObject("Body", &walker.transform()).transform());
    }
    float time = 0;
    for (auto _ : state) {
        time += kFrame;
        // Wrapped by hand to the clip's 0.5 s, since the curves are evaluated directly and the
        // clip's loop flag plays no part.
        const float t = std::fmod(time, 0.5f);
        for (Transform* body : bodies) {
            Vec3 position = body->localPosition();
            position.y = clip.curves[0].curve.Evaluate(t);
            body->SetLocalPosition(position);
            body->SetLocalRotation(QuatFromEulerDegrees({0, 0, clip.curves[1].curve.Evaluate(t)}));
            Vec3 scale = body->localScale();
            scale.y = clip.curves[2].curve.Evaluate(t);
            body->SetLocalScale(scale);
        }
        // Makes the writes count as observed, so the compiler cannot drop them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainCurvesPerFrame)->Arg(100)->Arg(1000);

void BM_CurveEvaluate(benchmark::State& state) {
    AnimationCurve curve;
    // Keys sit one unit apart, with the values 0, 1, 2 repeating.
    for (int i = 0; i < state.range(0); ++i)
        curve.AddKey(static_cast<float>(i), static_cast<float>(i % 3));
    float t = 0;
    const float end = static_cast<float>(state.range(0));
    for (auto _ : state) {
        t += 0.37f;
        // With 4 keys the eleventh step reaches 4.07 and wraps to 0.07, so successive passes
        // sample other points between the keys.
        if (t > end) t -= end;
        // Keeps the otherwise unused result, and with it the evaluation, from being optimised
        // away.
        benchmark::DoNotOptimize(curve.Evaluate(t));
    }
}
BENCHMARK(BM_CurveEvaluate)->Arg(4)->Arg(64);

}  // namespace
