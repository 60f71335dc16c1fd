// Engine core overheads, each beside the same work written plainly so the ratio reads in one run.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/routine/Routine.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

class Ticker final : public Component {
public:
    ENGINE_COMPONENT(Ticker)
    std::int32_t _step = 1;
    std::int64_t ticks = 0;
    void VisitFields(FieldVisitor& v) override { v("_step", _step); }
    void OnFrame() override { ticks += _step; }
};

// The plain baseline: the same virtual call on a flat array of objects.
struct PlainTicker {
    virtual ~PlainTicker() = default;
    virtual void Tick() { ticks += 1; }
    std::int64_t ticks = 0;
};

void ReportAllocations(benchmark::State& state, std::uint64_t allocations) {
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations) /
                                                       static_cast<double>(state.iterations()));
}

void BM_FrameHookDispatch1000(benchmark::State& state) {
    World world;
    for (int i = 0; i < 1000; ++i) world.CreateObject("Ticker").AddComponent<Ticker>();
    world.RunFrame(1.f / 60);
    world.RunFrame(1.f / 60);
    testing_support::AllocationScope allocations;
    for (auto _ : state) world.RunFrame(1.f / 60);
    ReportAllocations(state, allocations.count());
}
BENCHMARK(BM_FrameHookDispatch1000);

// The same components called directly in a loop: what dispatch adds over a bare virtual call.
void BM_DirectVirtualCalls1000(benchmark::State& state) {
    World world;
    std::vector<Component*> tickers;
    for (int i = 0; i < 1000; ++i)
        tickers.push_back(&world.CreateObject("Ticker").AddComponent<Ticker>());
    for (auto _ : state) {
        for (Component* ticker : tickers) ticker->OnFrame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectVirtualCalls1000);

// The same virtual call on small objects allocated back to back, for scale.
void BM_PlainVirtualLoop1000(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainTicker>> tickers;
    for (int i = 0; i < 1000; ++i) tickers.push_back(std::make_unique<PlainTicker>());
    for (auto _ : state) {
        for (auto& ticker : tickers) ticker->Tick();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualLoop1000);

void BM_InstantiateTemplate200(benchmark::State& state) {
    World world;
    SceneObject& root = world.CreateTemplateObject("Board");
    for (int row = 0; row < 10; ++row) {
        SceneObject& line = world.CreateObject("Row", &root.transform());
        for (int cell = 0; cell < 19; ++cell) {
            world.CreateObject("Cell", &line.transform()).AddComponent<Ticker>();
        }
    }
    for (auto _ : state) {
        SceneObject& copy = world.Instantiate(root);
        benchmark::DoNotOptimize(&copy);
        world.Destroy(copy);
        world.RunFrame(0);  // frees the copy
    }
    state.counters["objects"] = 1 + 10 + 190;
}
BENCHMARK(BM_InstantiateTemplate200);

class Owner final : public Component {
public:
    ENGINE_COMPONENT(Owner)
};

Routine EveryFrame(int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
}

// Routines (10,000 and 1,000) each resumed once per frame by the scheduler, their frames and
// state sized up front as a game declares them.
void BM_RoutineResume(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world;
    ReserveRoutines(world, count, 64);
    Owner& owner = world.CreateObject("Owner").AddComponent<Owner>();
    for (int i = 0; i < count; ++i) StartRoutine(owner, EveryFrame(1 << 30));
    world.RunFrame(1.f / 60);
    testing_support::AllocationScope allocations;
    for (auto _ : state) world.RunFrame(1.f / 60);
    ReportAllocations(state, allocations.count());
}
BENCHMARK(BM_RoutineResume)->Arg(10000)->Arg(1000);

// The plain baseline: raw coroutine handles resumed in a loop.
struct RawTask {
    struct promise_type {
        RawTask get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {}
    };
    std::coroutine_handle<promise_type> handle;
};

RawTask RawLoop() {
    for (;;) co_await std::suspend_always{};
}

void BM_RawCoroutineResume(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::coroutine_handle<RawTask::promise_type>> handles;
    for (int i = 0; i < count; ++i) handles.push_back(RawLoop().handle);
    for (auto _ : state) {
        for (auto handle : handles) handle.resume();
    }
    for (auto handle : handles) handle.destroy();
}
BENCHMARK(BM_RawCoroutineResume)->Arg(10000)->Arg(1000);

// Starting 10,000 routines that end at once, on a warm frame pool.
void BM_RoutineStart10000(benchmark::State& state) {
    World world;
    Owner& owner = world.CreateObject("Owner").AddComponent<Owner>();
    auto instant = []() -> Routine { co_return; };
    for (int i = 0; i < 10000; ++i) StartRoutine(owner, instant());
    world.RunFrame(0);
    testing_support::AllocationScope allocations;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) StartRoutine(owner, instant());
        world.RunFrame(0);  // recycles the finished slots
    }
    ReportAllocations(state, allocations.count());
}
BENCHMARK(BM_RoutineStart10000);

}  // namespace
