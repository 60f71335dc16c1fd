// The sound manager's main-thread costs: a frame's update with every channel busy, starting an
// effect whose clip is cached, and the frame in which a long track starts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "engine/assets/ResourceDecoders.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "src/Kit/Sound/SoundManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDirectory.h"

using namespace engine;
using Harlune::SoundManager;

namespace {

constexpr float kFrame = 1.f / 60.f;

// Clips under a temporary resource root: a one-second tone and a three-minute stereo track.
class Clips {
public:
    Clips() {
        Resources::SetRoot(_directory.path());
        Write("tone", 1, 1.f);
        Write("track", 2, 180.f);
    }
    ~Clips() {
        Resources::UnloadAll();
        Resources::SetRoot({});
    }

private:
    void Write(const char* name, int channels, float seconds) {
        constexpr int rate = 44100;
        const auto frames = static_cast<std::size_t>(seconds * rate);
        std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] =
                static_cast<std::int16_t>(8000 * std::sin(0.03 * static_cast<double>(i / 2)));
        }
        std::ofstream(_directory.path() / (std::string(name) + ".wav"), std::ios::binary)
            << EncodeWav(channels, rate, samples);
    }
    testing_support::TempDirectory _directory;
};

SoundManager& MakeManager(World& world, int seChannels) {
    (void)world.System<AudioSystem>();  // the mixer opens here, not in a timed start
    SceneObject& object = world.CreateObject("Sound");
    object.SetActive(false);
    auto& manager = object.AddComponent<SoundManager>();
    manager.seChannelCount = seChannels;
    manager.autoUpdate = false;
    object.SetActive(true);
    return manager;
}

// Frames (and the manager's updates) until `name` has loaded.
void WaitForLoad(World& world, SoundManager& manager, const char* name) {
    manager.Preload(name, false);
    while (manager.IsClipLoading(name)) {
        world.RunFrame(kFrame);
        manager.ManualUpdate(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_UpdateWithSixteenBusyChannels(benchmark::State& state) {
    Clips clips;
    World world;
    SoundManager& manager = MakeManager(world, 14);
    WaitForLoad(world, manager, "tone");
    for (int i = 0; i < 14; ++i) (void)manager.PlaySe("tone", -6, true, false);
    manager.PlayBgm("tone", 0, true, 0, 0, 0, false);
    manager.PlayBgm("tone", 0, true, 60.f, 0, 60.f, false);  // both BGM channels: one fading out
    world.RunFrame(kFrame);
    testing_support::AllocationScope allocations;
    for (auto _ : state) manager.ManualUpdate(kFrame);
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations.count()) /
                                                       static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UpdateWithSixteenBusyChannels);

void BM_StartACachedEffect(benchmark::State& state) {
    Clips clips;
    World world;
    SoundManager& manager = MakeManager(world, 4);
    WaitForLoad(world, manager, "tone");
    (void)manager.PlaySe("tone");
    world.RunFrame(kFrame);
    for (auto _ : state) benchmark::DoNotOptimize(manager.PlaySe("tone"));  // cuts and restarts it
}
BENCHMARK(BM_StartACachedEffect);

// The main thread's share of starting a three-minute track already loaded: the request and the
// frame that mixes its first moments (the first start hands the whole clip to the mixer).
void BM_FirstFrameOfALongTrack(benchmark::State& state) {
    Clips clips;
    World world;
    SoundManager& manager = MakeManager(world, 4);
    for (auto _ : state) {
        state.PauseTiming();
        manager.StopAll(true);
        manager.ManualUpdate(kFrame);
        world.RunFrame(kFrame);
        manager.UnloadUnused();  // the next start is a first start again
        WaitForLoad(world, manager, "track");
        state.ResumeTiming();
        manager.PlayBgm("track");
        world.RunFrame(kFrame);
    }
}
BENCHMARK(BM_FirstFrameOfALongTrack)->Unit(benchmark::kMillisecond)->Iterations(8);

// The same frame when no track starts in it, for the ratio.
void BM_FrameWithoutAStart(benchmark::State& state) {
    Clips clips;
    World world;
    SoundManager& manager = MakeManager(world, 4);
    WaitForLoad(world, manager, "track");
    manager.PlayBgm("track");
    world.RunFrame(kFrame);
    for (auto _ : state) world.RunFrame(kFrame);
}
BENCHMARK(BM_FrameWithoutAStart)->Unit(benchmark::kMillisecond);

}  // namespace
