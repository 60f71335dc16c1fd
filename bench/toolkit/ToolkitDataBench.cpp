// The toolkit's saved dictionary against the plain hash map it stands in for, and B-spline
// sampling per curve point.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Random.h"
#include "src/Toolkit/Core/CurveUtil.h"
#include "src/Toolkit/Core/SerializableDictionary.h"

namespace {

template <class K>
K KeyOf(int i) {
    if constexpr (std::is_same_v<K, std::string>) {
        return "item_" + std::to_string(i);
    } else {
        return i * 7919;
    }
}

// Lookups of present keys in a shuffled order, so the caches see what a game's lookups see.
template <class K>
struct LookupFixture {
    explicit LookupFixture(int count) {
        for (int i = 0; i < count; ++i) {
            saved.Add(KeyOf<K>(i), i);
            plain.emplace(KeyOf<K>(i), i);
        }
        engine::Random::Seed(1);
        for (int i = 0; i < 4096; ++i) probes.push_back(KeyOf<K>(engine::Random::Range(0, count)));
    }
    Olvarn::SerializableDictionary<K, int> saved;
    std::unordered_map<K, int> plain;
    std::vector<K> probes;
};

template <class K>
void BM_Lookup_SerializableDictionary(benchmark::State& state) {
    LookupFixture<K> fixture(static_cast<int>(state.range(0)));
    (void)fixture.saved.ContainsKey(
        fixture.probes[0]);  // the index is built on first use, not timed
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.saved[fixture.probes[i++ & 4095]]);
    }
}
template <class K>
void BM_Lookup_UnorderedMap(benchmark::State& state) {
    LookupFixture<K> fixture(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.plain.find(fixture.probes[i++ & 4095])->second);
    }
}
BENCHMARK(BM_Lookup_SerializableDictionary<int>)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Lookup_UnorderedMap<int>)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Lookup_SerializableDictionary<std::string>)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Lookup_UnorderedMap<std::string>)->Arg(16)->Arg(1024)->Arg(65536);

// Building the index from a saved list of that many pairs (what the first lookup pays).
void BM_FirstLookupBuildsTheIndex(benchmark::State& state) {
    LookupFixture<int> fixture(static_cast<int>(state.range(0)));
    engine::PassiveFieldVisitor untouched;
    for (auto _ : state) {
        state.PauseTiming();
        Olvarn::SerializableDictionary<int, int> loaded = fixture.saved;
        loaded.VisitFields(untouched);  // as a data file leaves it: pairs saved, no index yet
        state.ResumeTiming();
        benchmark::DoNotOptimize(loaded.ContainsKey(0));
    }
}
BENCHMARK(BM_FirstLookupBuildsTheIndex)->Arg(1024);

// One curve point: degree + 1 weights and control points.
void BM_BSpline_PerPoint(benchmark::State& state) {
    const int degree = static_cast<int>(state.range(0));
    std::vector<engine::Vec3> points;
    for (int i = 0; i < 16; ++i)
        points.push_back({static_cast<float>(i), static_cast<float>(i % 3), 0});
    const int div = 32;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Olvarn::CurveUtil::GenerateBSpline(points, div, degree, true));
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(points.size() * div + 1));
}
BENCHMARK(BM_BSpline_PerPoint)->Arg(1)->Arg(2);

}  // namespace
