// Stepping, starting and completing tweens, beside a plain loop that eases and writes the same
// values. Each benchmark reports the heap allocations of its timed loop per iteration: with a
// warm pool they must be 0.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenShortcuts.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

constexpr int kTweens = 10000;
constexpr float kDelta = 1.f / 60.f;

struct Scene {
    World world;
    std::vector<Transform*> objects;
    explicit Scene(int count = kTweens) {
        objects.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) objects.push_back(&world.CreateObject("Mover").transform());
    }
    Transform& At(int i) { return *objects[static_cast<std::size_t>(i)]; }
    static Vec3 EndOf(int i) {
        return {static_cast<float>(i % 100), 1, static_cast<float>(i / 100)};
    }
};

void Report(benchmark::State& state, std::uint64_t allocations, int count = kTweens) {
    state.counters["per_tween"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// Running position tweens (10,000 by default), each writing its transform once per frame.
void StepPositionTweens(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Scene scene(count);
    for (int i = 0; i < count; ++i) DOMove(scene.At(i), Scene::EndOf(i), 1e6f);
    scene.world.RunFrame(kDelta);
    const testing_support::AllocationScope allocations;
    for (auto _ : state) scene.world.RunFrame(kDelta);
    Report(state, allocations.count(), count);
}
BENCHMARK(StepPositionTweens)->Arg(kTweens)->Arg(1000)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same work written by hand: advance a clock, ease it, write the interpolated position.
void StepPlainLoop(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Scene scene(count);
    struct Motion {
        Vec3 start, end;
        float elapsed = 0;
        float duration = 1e6f;
    };
    std::vector<Motion> motions;
    for (int i = 0; i < count; ++i) motions.push_back({scene.At(i).position(), Scene::EndOf(i)});
    const testing_support::AllocationScope allocations;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            Motion& m = motions[static_cast<std::size_t>(i)];
            m.elapsed += kDelta;
            const float e = EaseValue(kDefaultEase, m.elapsed / m.duration);
            scene.At(i).SetPosition(m.start + (m.end - m.start) * e);
        }
        benchmark::ClobberMemory();
    }
    Report(state, allocations.count(), count);
}
BENCHMARK(StepPlainLoop)->Arg(kTweens)->Arg(1000)->Arg(100)->Unit(benchmark::kMicrosecond);

// Starting 10,000 tweens with an easing and a completion callback, then completing each.
void StartAndComplete(benchmark::State& state) {
    Scene scene;
    int completed = 0;
    std::vector<Tween> tweens(kTweens);
    const auto round = [&] {
        for (int i = 0; i < kTweens; ++i) {
            tweens[static_cast<std::size_t>(i)] = DOMove(scene.At(i), Scene::EndOf(i), 0.5f)
                                                      .SetEase(Ease::OutBounce)
                                                      .OnComplete([&completed] { ++completed; });
        }
        for (Tween& tween : tweens) tween.Complete();
    };
    round();  // warms the pool
    const testing_support::AllocationScope allocations;
    for (auto _ : state) round();
    benchmark::DoNotOptimize(completed);
    Report(state, allocations.count());
}
BENCHMARK(StartAndComplete)->Unit(benchmark::kMicrosecond);

// Starting 10,000 tweens and running them to their end over 30 frames.
void StartAndRunToTheEnd(benchmark::State& state) {
    Scene scene;
    const auto round = [&] {
        for (int i = 0; i < kTweens; ++i) DOMove(scene.At(i), Scene::EndOf(i), 0.5f);
        for (int f = 0; f < 31; ++f) scene.world.RunFrame(kDelta);
    };
    round();
    const testing_support::AllocationScope allocations;
    for (auto _ : state) round();
    Report(state, allocations.count());
}
BENCHMARK(StartAndRunToTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
