// Navigation: the rebuild after a piece is dropped on a level-sized board, beside a fresh full
// build of the same geometry (the ratio shows what rebuilding only touched tiles saves), and
// crowd updates of walking agents.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/NavigationSurface.h"
#include "engine/navigation/internal/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

constexpr int kWidth = 12, kDepth = 20;  // the shipped boards' size

SceneObject& Cell(World& world, Transform& parent, float x, float z) {
    SceneObject& cell = world.CreateObject("Cell", &parent);
    cell.transform().SetLocalPosition({x + 0.5f, -0.1f, z + 0.5f});
    cell.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
    return cell;
}

// A 3 x 3 piece whose origin is at its lower-left cell corner.
SceneObject& Piece(World& world, Transform& level, Vec3 at) {
    SceneObject& piece = world.CreateObject("Piece", &level);
    piece.transform().SetPosition(at);
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z)
            Cell(world, piece.transform(), static_cast<float>(x), static_cast<float>(z));
    return piece;
}

// A board (12 x 20 by default): islands at both ends and in the middle, six placed pieces, and
// a seventh piece in its start slot below the board.
struct Level {
    World world;
    SceneObject& root = world.CreateObject("Level");
    NavigationSurface& surface = root.AddComponent<NavigationSurface>();
    SceneObject* extra = nullptr;

    explicit Level(int width = kWidth, int depth = kDepth) {
        surface.SetCollectObjects(NavigationSurface::CollectObjects::Children);
        for (int x = 0; x < width; ++x) {
            for (int z = 0; z < depth; ++z) {
                const bool island =
                    z < 3 || z >= depth - 3 || (z >= 9 && z <= 10 && x >= 3 && x <= 8);
                if (island)
                    Cell(world, root.transform(), static_cast<float>(x), static_cast<float>(z));
            }
        }
        const Vec3 placed[] = {{0, 0, 3}, {3, 0, 3}, {6, 0, 6}, {9, 0, 3}, {0, 0, 11}, {9, 0, 14}};
        for (const Vec3& at : placed) Piece(world, root.transform(), at);
        extra = &Piece(world, root.transform(), {-1.5f, 0, -13});
        surface.Build();
    }
};

void ReportPercentiles(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// The board's width and depth are the arguments: the cost should follow what changed, not the
// board's size.
void BM_RebuildAfterDroppingAPiece(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const Vec3 slot = level.extra->transform().position();
    std::vector<double> ms;
    int tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.extra->transform().SetPosition(slot);
        level.surface.Rebuild();  // back in its slot, untimed
        level.extra->transform().SetPosition({3, 0, 14});
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        level.surface.Rebuild();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        tiles = level.surface.tilesBuiltLastTime();
    }
    ReportPercentiles(state, ms);
    state.counters["tiles_rebuilt"] = tiles;
    state.counters["tiles"] = level.surface.tileCount();
}
BENCHMARK(BM_RebuildAfterDroppingAPiece)
    ->Args({kWidth, kDepth})
    ->Args({4 * kWidth, 4 * kDepth})
    ->Unit(benchmark::kMillisecond);

void BM_FullBuildOfTheSameBoard(benchmark::State& state) {
    Level level;
    level.extra->transform().SetPosition({3, 0, 14});
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        level.surface.Build();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    ReportPercentiles(state, ms);
}
BENCHMARK(BM_FullBuildOfTheSameBoard)->Unit(benchmark::kMillisecond);

// Walkers going back and forth between the board's ends, as the game has them: an agent, a
// kinematic body and a collider each. Times the navigation phase of one frame.
void BM_CrowdUpdate(benchmark::State& state) {
    Level level;
    level.extra->transform().SetPosition({3, 0, 14});
    level.surface.Rebuild();
    const int count = static_cast<int>(state.range(0));
    std::vector<NavigationAgent*> agents;
    for (int i = 0; i < count; ++i) {
        SceneObject& walker = level.world.CreateObject("Walker", &level.root.transform());
        walker.transform().SetPosition(
            {0.5f + static_cast<float>(i % kWidth), 0, 0.5f + static_cast<float>(i / kWidth)});
        walker.AddComponent<CapsuleCollider>().SetRadius(0.2f);
        walker.AddComponent<RigidBody>().SetKinematic(true);
        auto& agent = walker.AddComponent<NavigationAgent>();
        agent.SetDestination(
            {11.5f - static_cast<float>(i % kWidth), 0, 19.5f - static_cast<float>(i / kWidth)});
        agents.push_back(&agent);
    }
    auto& navigation = navigation_detail::NavigationSystem::Of(level.world);
    level.world.time().deltaTime = 1.f / 60.f;
    for (int i = 0; i < 30; ++i) navigation.Update();  // paths planned, buffers grown
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const testing_support::AllocationScope scope;
        navigation.Update();
        allocations += scope.count();
        state.PauseTiming();
        for (NavigationAgent* agent : agents) {
            if (!agent->hasPath() && !agent->pathPending()) {
                const Vec3 p = agent->transform().position();
                agent->SetDestination(
                    {static_cast<float>(kWidth) - p.x, 0, static_cast<float>(kDepth) - p.z});
            }
        }
        state.ResumeTiming();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdUpdate)->Arg(8)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
