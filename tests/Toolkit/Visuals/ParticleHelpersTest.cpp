// Particle effects played by kind from queues, from a position queue, and aimed by a rotator.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "src/Toolkit/Visuals/BundleParticleManager.h"
#include "src/Toolkit/Visuals/ParticleSystemPlayQueue.h"
#include "src/Toolkit/Visuals/ParticleSystemRotator.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FieldSetter.h"

using namespace engine;

namespace {

enum class Effect { Spark, Smoke, Star };
// The manager uses this to name a kind in its error messages. It has to stay in the namespace of
// the enum, where a template in a header can find it through its argument.
std::string ToString(Effect effect) {
    switch (effect) {
        case Effect::Spark:
            return "Spark";
        case Effect::Smoke:
            return "Smoke";
        case Effect::Star:
            return "Star";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new effect is not handled.
    return "?";
}

// A burst of `burst` motionless particles per play, nothing emitted afterwards.
ParticleSystem& AddBurst(World& world, const char* name, int burst = 3) {
    auto& system = world.CreateObject(name).AddComponent<ParticleSystem>();
    system.SetBurstCount(burst);
    system.SetEmissionRate(0);
    // With no speed the particles stay where they were emitted, which is what lets ParticlesAt
    // tell one burst from another.
    system.SetStartSpeed({0, 0});
    // Five seconds outlast the few frames a test runs, so no particle dies and the counts only
    // grow.
    system.SetStartLifetime({5, 5});
    return system;
}

// Counts by the particles' own positions, not the system's: a burst left behind at an earlier pose
// is still found there after the system has moved on.
int ParticlesAt(const ParticleSystem& system, Vec3 position) {
    int count = 0;
    for (const Particle& p : system.particles())
        count += glm::distance(p.position, position) < 1e-4f;
    return count;
}

// The order of the fields matters: the systems are made in the World by their initialisers, so it
// has to be declared before them. Init is left to the tests, since some add bundles or play before
// it.
struct Manager {
    World world;
    ParticleSystem& spark = AddBurst(world, "Spark");
    ParticleSystem& smoke = AddBurst(world, "Smoke");
    Olvarn::BundleParticleManager<Effect> manager;
    Manager() {
        manager.bundles().push_back({Effect::Spark, &spark});
        manager.bundles().push_back({Effect::Smoke, &smoke});
    }
};

}  // namespace

// Each kind has its own queue and ProcessQueues takes at most one request from each, so three
// sparks need three calls while the smoke goes out with the first.
TEST(BundleParticleManager, PlaysOneRequestPerKindPerProcessingAtTheRequestedPose) {
    Manager m;
    m.manager.Init();
    m.manager.Play(Effect::Spark, {1, 0, 0});
    m.manager.Play(Effect::Spark, {2, 0, 0}, QuatFromEulerDegrees({0, 90, 0}));
    // This is the only request with a scale, so the scale may change at the third processing and
    // not before.
    m.manager.Play(Effect::Spark, {3, 0, 0}, Quat{1, 0, 0, 0}, {2, 2, 2});
    m.manager.Play(Effect::Smoke, {0, 5, 0});
    EXPECT_EQ(m.spark.particleCount(), 0) << "nothing plays before the queues are processed";

    m.manager.ProcessQueues();
    EXPECT_EQ(m.spark.transform().position(), (Vec3{1, 0, 0}));
    EXPECT_EQ(ParticlesAt(m.spark, {1, 0, 0}), 3);
    EXPECT_EQ(ParticlesAt(m.smoke, {0, 5, 0}), 3) << "every kind plays in the same call";
    EXPECT_EQ(m.manager.QueuedCount(Effect::Spark), 2u);

    // The spark still plays: the next request restarts it, a new burst at the new pose.
    ASSERT_TRUE(m.spark.isPlaying());
    m.manager.ProcessQueues();
    EXPECT_EQ(ParticlesAt(m.spark, {2, 0, 0}), 3);
    EXPECT_EQ(ParticlesAt(m.spark, {1, 0, 0}), 3) << "the earlier burst lives on";
    // There is no absolute value here, so the sign of the quaternion has to match as well as the
    // rotation.
    EXPECT_NEAR(glm::dot(m.spark.transform().rotation(), QuatFromEulerDegrees({0, 90, 0})), 1.f,
                1e-5f);
    EXPECT_EQ(m.spark.transform().localScale(), (Vec3{1, 1, 1}))
        << "no scale asked for: left as it was";

    m.manager.ProcessQueues();
    EXPECT_EQ(m.spark.transform().localScale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(ParticlesAt(m.spark, {3, 0, 0}), 3);
    EXPECT_EQ(m.manager.QueuedCount(Effect::Spark), 0u);
    m.manager.ProcessQueues();
    // Three plays of three particles make 9. No frame is run in this test, so nothing ages or is
    // emitted in between.
    EXPECT_EQ(m.spark.particleCount(), 9) << "an empty queue plays nothing";
}

TEST(BundleParticleManager, UnregisteredKindsAndInvalidBundlesAreReported) {
    Manager m;
    // A bundle without a system is reported by Init and not registered, so a later request for its
    // kind fails like one for a kind that was never listed.
    m.manager.bundles().push_back({Effect::Star, nullptr});
    LogCapture log;
    m.manager.Play(Effect::Spark, {0, 0, 0});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "設定されていないParticleTypeです:Spark"))
        << "before Init";
    // Kinds become known only here. The one error comes from the Star bundle; the two valid ones
    // are registered all the same.
    m.manager.Init();
    EXPECT_EQ(log.Count(LogLevel::Error, "設定が不正です"), 1);
    EXPECT_EQ(m.manager.QueuedCount(Effect::Spark), 0u) << "the request before Init was dropped";

    log.Clear();
    m.manager.Play(Effect::Star, {0, 0, 0});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "設定されていないParticleTypeです:Star"));
    // The faulty bundle is still in the list, so a second pass over it would report it again. The
    // log was cleared above to make the count of 0 tell.
    m.manager.Init();
    EXPECT_EQ(log.Count(LogLevel::Error, "設定が不正です"), 0) << "Init runs once";
    EXPECT_TRUE(m.manager.isInit());
}

// An int has no name to look up, so the message falls back to the number itself.
TEST(BundleParticleManager, ReportsKindsWithoutANameByTheirNumber) {
    World world;
    ParticleSystem& system = AddBurst(world, "Burst");
    Olvarn::BundleParticleManager<int> manager;
    manager.bundles().push_back({1, &system});
    manager.Init();
    LogCapture log;
    manager.Play(7, {0, 0, 0});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "設定されていないParticleTypeです:7"));
}

TEST(BundleParticleManager, TwoHundredRequestsAFrameAllocateNothingInSteadyPlay) {
    World world;
    Olvarn::BundleParticleManager<int> manager;
    std::vector<ParticleSystem*> systems;
    for (int kind = 0; kind < 200; ++kind) {
        systems.push_back(&AddBurst(world, "Burst", 1));
        manager.bundles().push_back({kind, systems.back()});
    }
    manager.Init();
    int frames = 0;
    auto frame = [&] {
        // Each frame adds one request per kind and the processing takes one per kind, so the
        // queues are empty again after every frame and have no reason to grow.
        for (int kind = 0; kind < 200; ++kind)
            manager.Play(kind, {static_cast<float>(frames), 0, 0});
        manager.ProcessQueues();
        world.RunFrame(1.f / 60);
        ++frames;
    };
    // These frames let queues and particle storage reach their working size before the counting
    // starts.
    for (int i = 0; i < 3; ++i) frame();
    testing_support::AllocationScope scope;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_EQ(manager.QueuedCount(0), 0u);
    // The frames so far used x = 0 to 5, so a particle at x = 5 can only come from the last one.
    EXPECT_EQ(ParticlesAt(*systems[199], {5, 0, 0}), 1) << "the last kind played this frame too";
}

// Unlike the bundle manager, this component empties its queue by itself, one position per world
// frame, and moves the particle system there before it plays.
TEST(ParticleSystemPlayQueue, PlaysOneQueuedPositionPerFrame) {
    World world;
    ParticleSystem& system = AddBurst(world, "Burst");
    auto& queue = world.CreateObject("Queue").AddComponent<Olvarn::ParticleSystemPlayQueue>();
    testing_support::SetField<EngineObject*>(queue, "_particleSystem", &system);

    queue.Play({1, 0, 0});
    queue.Play({2, 0, 0});
    world.RunFrame(1.f / 60);
    EXPECT_EQ(ParticlesAt(system, {1, 0, 0}), 3);
    EXPECT_EQ(ParticlesAt(system, {2, 0, 0}), 0);
    world.RunFrame(1.f / 60);
    EXPECT_EQ(system.transform().position(), (Vec3{2, 0, 0}));
    EXPECT_EQ(ParticlesAt(system, {2, 0, 0}), 3);
    world.RunFrame(1.f / 60);
    // Two plays of three particles make 6; the third frame found the queue empty.
    EXPECT_EQ(system.particleCount(), 6) << "an empty queue plays nothing";
}

// Target number i, counted from 0, gets the angle minus 70 * (i + 1) degrees, with half the spread
// to either side. The component's own system is the one checked for playing.
TEST(ParticleSystemRotator, EachTargetTurnsSeventyDegreesFurtherWithinTheSpread) {
    World world;
    SceneObject& root = world.CreateObject("Root");
    auto& own = root.AddComponent<ParticleSystem>();
    own.SetBurstCount(1);
    auto& rotator = root.AddComponent<Olvarn::ParticleSystemRotator>();
    ParticleSystem& first = AddBurst(world, "First");
    ParticleSystem& second = AddBurst(world, "Second");
    testing_support::SetField(rotator, "_targets", std::vector<EngineObject*>{&first, &second});

    rotator.Play({4, 0, 0}, 90, 20);
    // For the first target 90 - 70 = 20 degrees, and a spread of 20 makes that 10 to 30. The range
    // is held in radians: 10 / 180 * pi = 0.1745.
    EXPECT_FLOAT_EQ(first.startRotation().min, 0.17453294f);
    EXPECT_FLOAT_EQ(first.startRotation().max, 0.5235988f);
    EXPECT_NEAR(second.startRotation().min, (-60.f) / 180.f * 3.1415927f, 1e-6f)
        << "90 - 140 - 10 degrees";
    EXPECT_NEAR(second.startRotation().max, (-40.f) / 180.f * 3.1415927f, 1e-6f);
    EXPECT_EQ(root.transform().position(), (Vec3{4, 0, 0}));
    EXPECT_TRUE(own.isPlaying());
    EXPECT_EQ(own.particleCount(), 1);
    // This form takes no position and plays on top of what is already there: one more particle,
    // with the earlier one kept.
    rotator.Play(90, 20);
    EXPECT_EQ(own.particleCount(), 2) << "a play while playing bursts again";
}
