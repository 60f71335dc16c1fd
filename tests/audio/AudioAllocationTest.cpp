#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "tests/support/AllocationCounter.h"

namespace engine {
namespace {

// Mixing frames, restarting sounds and reading their state allocate nothing once every source
// and clip has been seen by the mixer.
TEST(AudioAllocationTest, SteadyFramesAllocateNothing) {
    World world;
    auto clip = std::make_shared<AudioClip>(1, 8000, std::vector<std::int16_t>(2000, 8000));
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 8; ++i) {
        auto& source = world.CreateObject("Speaker").AddComponent<AudioSource>();
        source.SetClip(clip);
        source.SetLoop(i % 2 == 0);
        source.Play();
        sources.push_back(&source);
    }
    for (int i = 0; i < 10; ++i) world.RunFrame(1.f / 60);

    testing_support::AllocationScope allocations;
    float heard = 0;
    for (int i = 0; i < 600; ++i) {
        for (AudioSource* source : sources) {
            if (!source->isPlaying()) source->Play();
            heard += source->time();
        }
        world.RunFrame(1.f / 60);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_GT(heard, 0);
    EXPECT_GT(world.System<AudioSystem>().lastMixRms(), 0);
}

}  // namespace
}  // namespace engine
