// Device output, on OpenAL Soft's null driver so it runs on machines without sound hardware.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {
namespace {

TEST(AudioDeviceTest, ADeviceMixesOnItsOwnClock) {
    // Read when the library first starts, which is below.
    setenv("ALSOFT_DRIVERS", "null", 1);
    AudioSystem::SetDefaultOutput(AudioOutput::Device);
    World world;
    AudioSystem& audio = world.System<AudioSystem>();
    AudioSystem::SetDefaultOutput(AudioOutput::Memory);
    ASSERT_EQ(audio.output(), AudioOutput::Device);
    EXPECT_GT(audio.sampleRate(), 0);

    auto& source = world.CreateObject("Speaker").AddComponent<AudioSource>();
    source.SetClip(std::make_shared<AudioClip>(1, 8000, std::vector<std::int16_t>(800, 1000)));
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    world.RunFrame(1.f / 60);
    EXPECT_TRUE(audio.lastMix().empty());
    // A tenth of a second of sound ends in about that much wall-clock time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (source.isPlaying() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        world.RunFrame(1.f / 60);
    }
    EXPECT_FALSE(source.isPlaying());
}

}  // namespace
}  // namespace engine
