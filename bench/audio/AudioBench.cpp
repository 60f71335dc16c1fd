// One frame of the memory mix with N sounds playing, beside the same frame with none, and the
// same frames unheard, as a headless game run plays them: nothing mixed, sources on the clock.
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

void MixFrames(benchmark::State& state, AudioOutput output) {
    World world;
    std::vector<std::int16_t> samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(0.06 * static_cast<double>(i)));
    }
    auto clip = std::make_shared<AudioClip>(1, 44100, std::move(samples));
    (void)AudioSystem::OpenFor(world, output);
    for (int i = 0; i < state.range(0); ++i) {
        auto& source = world.CreateObject("Speaker").AddComponent<AudioSource>();
        source.SetClip(clip);
        source.SetLoop(true);
        source.SetPitch(1.f + 0.01f * static_cast<float>(i));
        source.Play();
    }
    world.RunFrame(1.f / 60);
    testing_support::AllocationScope allocations;
    for (auto _ : state) world.RunFrame(1.f / 60);
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations.count()) /
                                                       static_cast<double>(state.iterations()));
}

void BM_MemoryMixFrame(benchmark::State& state) {
    MixFrames(state, AudioOutput::Memory);
}
BENCHMARK(BM_MemoryMixFrame)->Arg(0)->Arg(8)->Arg(32);

void BM_UnheardAudioFrame(benchmark::State& state) {
    MixFrames(state, AudioOutput::Unheard);
}
BENCHMARK(BM_UnheardAudioFrame)->Arg(0)->Arg(8)->Arg(32);

}  // namespace
