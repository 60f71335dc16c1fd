// Asking for a device where none opens falls back to the memory mix.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {
namespace {

TEST(AudioNoDeviceTest, FallsBackToTheMemoryMix) {
    // No driver at all: read when the library first starts, which is below.
    setenv("ALSOFT_DRIVERS", "none", 1);
    AudioSystem::SetDefaultOutput(AudioOutput::Device);
    LogCapture log;
    World world;
    AudioSystem& audio = world.System<AudioSystem>();
    AudioSystem::SetDefaultOutput(AudioOutput::Memory);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "audio: no output device could be opened; mixing into memory"));
    ASSERT_TRUE(audio.available());
    EXPECT_EQ(audio.output(), AudioOutput::Memory);

    auto& source = world.CreateObject("Speaker").AddComponent<AudioSource>();
    source.SetClip(std::make_shared<AudioClip>(1, 8000, std::vector<std::int16_t>(800, 1000)));
    source.Play();
    for (int i = 0; i < 3; ++i) world.RunFrame(1.f / 60);
    EXPECT_NEAR(source.time(), 0.05f, 0.002f);
}

}  // namespace
}  // namespace engine
