// The toolkit core's hot paths beside what they replace: cached component lookups against a
// search of the object, pooled copies against making and destroying objects, and the per-frame
// grid rounding of a dragged piece.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "src/Toolkit/Core/PoolingContainer.h"
#include "src/Toolkit/Core/TaBehaviour.h"
#include "src/Toolkit/Core/Utils.h"

namespace {

template <int N>
class Filler final : public engine::Component {
public:
    ENGINE_COMPONENT(Filler)
};

class Wanted final : public engine::Component {
public:
    ENGINE_COMPONENT(Wanted)
};

class Looker final : public Olvarn::TaBehaviour {
public:
    ENGINE_COMPONENT(Looker)
    engine::Handle<Wanted> ByField() { return ReturnOrGet(_wantedInternal); }
    engine::Handle<Wanted> ByType() { return ReturnOrGet<Wanted>(); }

private:
    engine::Handle<Wanted> _wantedInternal;
};

// An object shaped like a walker: several components before the one that is looked up.
struct LookupFixture {
    LookupFixture() : object(world.CreateObject("Walker")) {
        object.AddComponent<Filler<0>>();
        object.AddComponent<Filler<1>>();
        object.AddComponent<Filler<2>>();
        object.AddComponent<Filler<3>>();
        looker = &object.AddComponent<Looker>();
        object.AddComponent<Wanted>();
    }
    engine::World world;
    engine::SceneObject& object;
    Looker* looker;
};

void BM_Lookup_Search(benchmark::State& state) {
    LookupFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.object.GetComponent<Wanted>());
}
BENCHMARK(BM_Lookup_Search);

void BM_Lookup_FieldCache(benchmark::State& state) {
    LookupFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.looker->ByField().get());
}
BENCHMARK(BM_Lookup_FieldCache);

void BM_Lookup_TypeCache(benchmark::State& state) {
    LookupFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.looker->ByType().get());
}
BENCHMARK(BM_Lookup_TypeCache);

class Cell final : public engine::Component {
public:
    ENGINE_COMPONENT(Cell)
};

// One preview's worth of cells taken and given back, as a drag does on every change of cell.
constexpr int kCells = 12;

void BM_Cells_Pooled(benchmark::State& state) {
    engine::World world;
    engine::SceneObject& original = world.CreateTemplateObject("Cell");
    Cell& prefab = original.AddComponent<Cell>();
    engine::Transform& container = world.CreateObject("Container").transform();
    Olvarn::PoolingContainer<Cell> pool;
    pool.Setup(prefab, container);
    pool.Prepare(kCells);
    for (auto _ : state) {
        for (int i = 0; i < kCells; ++i) benchmark::DoNotOptimize(&pool.Get());
        pool.CollectAll();
    }
}
BENCHMARK(BM_Cells_Pooled);

void BM_Cells_InstantiateAndDestroy(benchmark::State& state) {
    engine::World world;
    engine::SceneObject& original = world.CreateTemplateObject("Cell");
    original.AddComponent<Cell>();
    engine::Transform& container = world.CreateObject("Container").transform();
    engine::SceneObject* made[kCells];
    for (auto _ : state) {
        for (int i = 0; i < kCells; ++i) made[i] = &world.Instantiate(original, &container);
        for (int i = 0; i < kCells; ++i) world.Destroy(*made[i]);
        world.RunFrame(1.f / 60.f);  // destroyed objects are freed at the end of a frame
    }
}
BENCHMARK(BM_Cells_InstantiateAndDestroy);

void BM_ToRound(benchmark::State& state) {
    engine::Vec3 p{0.3f, -1.5f, 2.49f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Olvarn::Utils::ToRound(p));
        p.x += 0.001f;
    }
}
BENCHMARK(BM_ToRound);

void BM_Get2dMap(benchmark::State& state) {
    const std::string map = "1,1,1\n1,0,1\n1,1,1";
    for (auto _ : state) benchmark::DoNotOptimize(Olvarn::Utils::Get2dMap(map, ",", "\n"));
}
BENCHMARK(BM_Get2dMap);

}  // namespace
