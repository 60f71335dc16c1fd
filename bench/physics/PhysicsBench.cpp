// Downward rays against a 20 x 20 board of box colliders: through the engine's physics queries
// and, beside them, through Bullet's own ray test on the same boxes, so the ratio reads in one run.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

// Cells are one unit apart, so the board covers 0 to 20 on x and z. RayOrigins uses fixed ranges
// that assume this size, so change them together.
constexpr int kBoard = 20;
constexpr int kRays = 1000;

// Ray origins spread over the board (and a little past its edge, so some rays miss).
std::vector<Vec3> RayOrigins() {
    // The origins come from plain arithmetic, not a random generator, so each benchmark here casts
    // the same rays and their times can be compared.
    std::vector<Vec3> origins;
    for (int i = 0; i < kRays; ++i) {
        // The remainder runs from 0 to 2199, which gives coordinates from -1 to 20.99 in steps of
        // 0.01. For i = 1, 7919 % 2200 is 1319, so x is 12.19. The largest product, 999 * 104729,
        // still fits a 32-bit int.
        const float x = -1.f + static_cast<float>((i * 7919) % 2200) / 100.f;
        const float z = -1.f + static_cast<float>((i * 104729) % 2200) / 100.f;
        origins.push_back({x, 5.f, z});
    }
    return origins;
}

void BM_RaycastEngine(benchmark::State& state) {
    World world;
    for (int x = 0; x < kBoard; ++x) {
        for (int z = 0; z < kBoard; ++z) {
            SceneObject& cell = world.CreateObject("Cell");
            // With a height of 0.2 and its centre at -0.1, each box has its top face at y = 0,
            // five units below the ray origins.
            cell.transform().SetPosition(
                {static_cast<float>(x) + 0.5f, -0.1f, static_cast<float>(z) + 0.5f});
            // A width of 0.96 on a pitch of 1 leaves slits of 0.04 between neighbours, so a ray
            // can also miss inside the board.
            cell.AddComponent<BoxCollider>().SetSize({0.96f, 0.2f, 0.96f});
        }
    }
    const std::vector<Vec3> origins = RayOrigins();
    // Hands the 400 new boxes to physics before the clock starts, so that the first timed ray does
    // not pay for it.
    Physics::SyncTransforms();
    int hits = 0;
    for (auto _ : state) {
        for (const Vec3& origin : origins) {
            RaycastHit hit;
            hits += Physics::Raycast({origin, {0, -1, 0}}, hit, 10.f, kAllLayers) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastEngine)->Unit(benchmark::kMicrosecond);

void BM_RaycastBulletDirect(benchmark::State& state) {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    // Bullet takes half extents, so these match the engine's full size of 0.96 x 0.2 x 0.96. One
    // shape serves all 400 objects.
    btBoxShape box(btVector3(0.48f, 0.1f, 0.48f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int x = 0; x < kBoard; ++x) {
        for (int z = 0; z < kBoard; ++z) {
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(&box);
            object->setWorldTransform(btTransform(
                btQuaternion::getIdentity(),
                btVector3(static_cast<float>(x) + 0.5f, -0.1f, static_cast<float>(z) + 0.5f)));
            world.addCollisionObject(object.get());
            objects.push_back(std::move(object));
        }
    }
    world.updateAabbs();
    const std::vector<Vec3> origins = RayOrigins();
    int hits = 0;
    for (auto _ : state) {
        for (const Vec3& origin : origins) {
            const btVector3 from(origin.x, origin.y, origin.z);
            // Bullet wants two end points instead of a direction and a length: from y = 5 to y =
            // -5 equals the engine's reach of 10.
            const btVector3 to(origin.x, origin.y - 10.f, origin.z);
            // The callback remembers the closest hit so far, so each ray needs a fresh one.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastBulletDirect)->Unit(benchmark::kMicrosecond);

// The same rays right after one cell moved: the query first takes over the change.
void BM_RaycastEngineAfterAMove(benchmark::State& state) {
    World world;
    std::vector<Transform*> cells;
    for (int x = 0; x < kBoard; ++x) {
        for (int z = 0; z < kBoard; ++z) {
            SceneObject& cell = world.CreateObject("Cell");
            cell.transform().SetPosition(
                {static_cast<float>(x) + 0.5f, -0.1f, static_cast<float>(z) + 0.5f});
            cell.AddComponent<BoxCollider>().SetSize({0.96f, 0.2f, 0.96f});
            cells.push_back(&cell.transform());
        }
    }
    const std::vector<Vec3> origins = RayOrigins();
    int hits = 0;
    float lift = 0;
    for (auto _ : state) {
        // Alternates between 0.01 and 0, starting with 0.01, so every iteration sets a height that
        // differs from the one before.
        lift = lift > 0 ? 0.f : 0.01f;
        cells[137]->SetPosition({17.5f, -0.1f + lift, 6.5f});
        for (const Vec3& origin : origins) {
            RaycastHit hit;
            hits += Physics::Raycast({origin, {0, -1, 0}}, hit, 10.f, kAllLayers) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    // Only rays count as items, so the cost of the one move per iteration is spread over 1000 of
    // them.
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastEngineAfterAMove)->Unit(benchmark::kMicrosecond);

}  // namespace
