// Costs of the outside-service stand-ins: a durable attribution record (one synced commit), the
// ad network's frame step, and a frame of the ad wrapper beside an empty world's frame.
#include <benchmark/benchmark.h>

#include "engine/assets/StoredSettings.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "sdk/attribution/AttributionStore.h"
#include "sdk/mediation/MediationSdk.h"
#include "src/Kit/Ads/AdKeysXXX.h"
#include "src/Kit/Ads/HiddenCommand.h"
#include "src/Kit/Ads/ScalabilityAdWrapper.h"
#include "tests/support/TempDirectory.h"

namespace {

void BM_AttributionAppend(benchmark::State& state) {
    // Declared before the store, so the store is destroyed first, while the directory object still
    // exists.
    testing_support::TempDirectory directory;
    sdk::attribution::AttributionStore store(directory.path() /
                                             sdk::attribution::AttributionStore::kFileName);
    // One record is filled in ahead of the loop and reused, so building its strings stays out of
    // the timing.
    sdk::attribution::Record record;
    record.session = "0123456789abcdef0123456789abcdef";
    record.kind = sdk::attribution::RecordKind::Event;
    record.eventToken = "lvend1";
    for (auto _ : state) {
        // Gives each appended record its own time, one millisecond after the last.
        record.timeMs += 1;
        benchmark::DoNotOptimize(store.Append(record));
    }
}
BENCHMARK(BM_AttributionAppend)->Unit(benchmark::kMicrosecond);

void BM_MediationStep(benchmark::State& state) {
    testing_support::TempDirectory directory;
    // Set before the world exists, so that stored settings already point at the temporary
    // directory when the ad system is created.
    engine::StoredSettings::SetDataDirectory(directory.path());
    engine::World world;
    auto& ads = world.System<sdk::mediation::MediationSdk>();
    ads.SetSdkKey("bench-key-0000000000");
    ads.Initialize();
    ads.LoadInterstitial("0011223344556677");
    ads.CreateBanner("8899aabbccddeeff", sdk::mediation::BannerPosition::BottomCenter);
    // Runs 300 steps of 1/60 s, five simulated seconds, so that the start-up and the requests made
    // above have time to progress before the steady step is timed.
    for (int i = 0; i < 300; ++i) ads.Step(1.f / 60.f);
    for (auto _ : state) ads.Step(1.f / 60.f);
    engine::StoredSettings::SetDataDirectory({});
}
BENCHMARK(BM_MediationStep);

// A world with input only, and the same world with the ad wrapper and its unlock.
void WorldFrame(benchmark::State& state, bool withWrapper) {
    // Runs in both variants and outside the timed loop, so it adds nothing to the difference
    // between them.
    RegisterAdKeysXXX();
    testing_support::TempDirectory directory;
    engine::StoredSettings::SetDataDirectory(directory.path());
    {
        // The inner block destroys the world before the data directory is reset below, so anything
        // the world stores while closing still goes to the temporary directory.
        engine::World world;
        // The input system takes ownership of the source. The pointer kept here is only borrowed
        // and must not be used once the world is gone.
        auto* script =
            static_cast<engine::ScriptedInputSource*>(world.System<engine::InputSystem>().SetSource(
                std::make_unique<engine::ScriptedInputSource>()));
        if (withWrapper) {
            engine::SceneObject& object = world.CreateObject("ScalabilityAdWrapper");
            // The object stays inactive while it is put together, so the password, the command
            // link and the interstitial flag are all in place when it is activated.
            object.SetActive(false);
            auto& wrapper = object.AddComponent<Harlune::ScalabilityAdWrapper>();
            auto& command = object.AddComponent<Harlune::HiddenCommand>();
            command.SetPassword("7931");
            wrapper.SetHiddenCommand(&command);
            wrapper.SetShowInterstitial(true);
            object.SetActive(true);
        }
        // Pressed in both variants and not released here, so the two worlds get the same input and
        // differ only by the wrapper object.
        script->Press(0, {270, 480});
        // Five simulated seconds pass untimed, so the loop below measures settled frames and not
        // the first ones.
        for (int i = 0; i < 300; ++i) world.RunFrame(1.f / 60.f);
        for (auto _ : state) world.RunFrame(1.f / 60.f);
    }
    engine::StoredSettings::SetDataDirectory({});
}
void BM_FrameWithoutWrapper(benchmark::State& state) {
    WorldFrame(state, false);
}
// Subtract the time of BM_FrameWithoutWrapper from this one to get what the wrapper and its
// command add to a frame.
void BM_FrameWithWrapper(benchmark::State& state) {
    WorldFrame(state, true);
}
BENCHMARK(BM_FrameWithoutWrapper);
BENCHMARK(BM_FrameWithWrapper);

}  // namespace
