// The visuals' per-frame work at scale: a particle manager taking 200 play requests a frame (200
// kinds, each played once a frame), and 2,000 renderers culled against a camera's view. Both
// report their allocations per frame, which must be 0 in steady play.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "src/Toolkit/Visuals/BundleParticleManager.h"
#include "src/Toolkit/Visuals/CameraAABB.h"
#include "src/Toolkit/Visuals/OutOfScreen.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

// Times `runFrame` once per iteration and reports the heap allocations it made per frame.
template <class RunFrame>
void TimeFrames(benchmark::State& state, RunFrame& runFrame) {
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        testing_support::AllocationScope scope;
        runFrame();
        allocations += scope.count();
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocations) /
                                                        static_cast<double>(state.iterations()));
}

// range(0): requests per frame, one per kind.
void BM_ParticlePlayQueue(benchmark::State& state) {
    const int kinds = static_cast<int>(state.range(0));
    World world;
    Olvarn::BundleParticleManager<int> manager;
    for (int kind = 0; kind < kinds; ++kind) {
        auto& system = world.CreateObject("Effect").AddComponent<ParticleSystem>();
        system.SetBurstCount(4);
        system.SetEmissionRate(0);
        system.SetStartLifetime({0.25f, 0.5f});
        manager.bundles().push_back({kind, &system});
    }
    manager.Init();
    int frame = 0;
    auto runFrame = [&] {
        for (int kind = 0; kind < kinds; ++kind) {
            manager.Play(kind, {static_cast<float>(kind % 20), static_cast<float>(frame % 7), 0},
                         Quat{1, 0, 0, 0});
        }
        manager.ProcessQueues();
        world.RunFrame(1.f / 60);
        ++frame;
    };
    for (int i = 0; i < 30; ++i) runFrame();  // queues and particle pools at their steady sizes
    TimeFrames(state, runFrame);
    state.SetItemsProcessed(state.iterations() * kinds);
}
BENCHMARK(BM_ParticlePlayQueue)->Arg(200)->Unit(benchmark::kMicrosecond);

// range(0): renderers, on a ring around the camera so about a third is in view at any time.
void BM_OutOfScreen(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world;
    SceneObject& eye = world.CreateObject("Camera");
    auto& camera = eye.AddComponent<Camera>();
    auto& tester = eye.AddComponent<Olvarn::CameraAABB>();
    tester.SetCamera(&camera);
    SceneObject& ring = world.CreateObject("Ring");
    for (int i = 0; i < count; ++i) {
        SceneObject& cube = world.CreateObject("Cube", &ring.transform());
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        cube.transform().SetPosition(
            {20 * std::cos(angle), static_cast<float>(i % 9) - 4, 20 * std::sin(angle)});
        cube.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Cube);
        cube.AddComponent<Olvarn::OutOfScreen>().SetCamera(&tester);
    }
    int frame = 0;
    auto runFrame = [&] {
        eye.transform().SetRotation(QuatFromEulerDegrees({0, static_cast<float>(frame % 360), 0}));
        world.RunFrame(1.f / 60);
        ++frame;
    };
    for (int i = 0; i < 400; ++i) runFrame();  // a full turn: every renderer has been switched once
    TimeFrames(state, runFrame);
    int drawn = 0;
    for (MeshRenderer* renderer : ring.GetComponentsInChildren<MeshRenderer>(true))
        drawn += renderer->enabled();
    state.counters["drawn"] = static_cast<double>(drawn);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OutOfScreen)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
