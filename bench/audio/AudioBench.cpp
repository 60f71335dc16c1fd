// One frame of the memory mix with N sounds playing, beside the same frame with none.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

void BM_MemoryMixFrame(benchmark::State& state) {
    World world;
    std::vector<std::int16_t> samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(0.06 * static_cast<double>(i)));
    }
    auto clip = std::make_shared<AudioClip>(1, 44100, std::move(samples));
    for (int i = 0; i < state.range(0); ++i) {
        auto& source = world.CreateObject("Speaker").AddComponent<AudioSource>();
        source.SetClip(clip);
        source.SetLoop(true);
        source.SetPitch(1.f + 0.01f * static_cast<float>(i));
        source.Play();
    }
    (void)world.System<AudioSystem>();
    world.RunFrame(1.f / 60);
    testing_support::AllocationScope allocations;
    for (auto _ : state) world.RunFrame(1.f / 60);
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations.count()) /
                                                       static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MemoryMixFrame)->Arg(0)->Arg(8)->Arg(32);

}  // namespace
