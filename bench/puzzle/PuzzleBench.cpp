// The puzzle's hot paths in the shipped game, headless: a drop that fits, a frame of play with
// six placed pieces and eight walkers walking, and a level's load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/game/GameSession.h"
#include "engine/assets/Resources.h"
#include "engine/assets/StoredSettings.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/Camera.h"
#include "engine/input/PointerEventData.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/LevelBuilder.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"
#include "src/Puzzle/Mover.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;
using namespace MorvanePuzzle;

namespace {

// Eight walkers cross two gaps bridged by six 3 x 3 pieces.
constexpr const char* kBusyBoardCells = R"(board:
##a##b##c##d
############
############
############
~~~~~~~~~~~~
~~~~~~~~~~~~
~~~~~~~~~~~~
############
############
############
############
############
############
~~~~~~~~~~~~
~~~~~~~~~~~~
~~~~~~~~~~~~
############
############
############
01230123####)";
// The board with its six 3 x 3 pieces.
std::string BusyBoard() {
    std::string text = std::string(kBusyBoardCells) + "\n";
    for (int i = 0; i < 6; ++i) text += "piece:\n1,1,1\n1,1,1\n1,1,1\n";
    return text;
}
constexpr IVec2 kBusyOrigins[6] = {{-6, -4}, {-3, -4}, {0, -4}, {-3, 5}, {0, 5}, {3, 5}};

struct Session {
    explicit Session(const std::string& levelText = {}) {
        data = std::filesystem::temp_directory_path() / "morvane-bench";
        std::filesystem::remove_all(data);
        options.headless = true;
        options.fresh = true;
        options.seed = 1;
        options.dataDirectory = data.string();
        session = std::make_unique<game::GameSession>(options);
        if (!levelText.empty()) {
            SceneObject& level = LevelBuilder::Build(session->world(), ParseLevelBoard(levelText, "Busy"), "Busy");
            session->manager().SetLevels({level.GetComponent<MorvanePuzzle::Level>()});
        }
        host = std::make_unique<HeadlessHost>(session->world(), options);
        host->RunUntil([&] { return session->manager().state() == Olvarn::Prototype::Manager::State::Game; }, 120);
    }
    ~Session() {
        host.reset();
        session.reset();
        std::filesystem::remove_all(data);
    }
    MorvanePuzzle::Level& level() { return dynamic_cast<MorvanePuzzle::Level&>(*session->manager().currentLevel()); }
    static Vec2 Screen(Vec3 world) {
        const Vec3 p = Camera::Main()->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    // Press on piece `index`, drag it so its origin hovers over (x, z); the end of the drag is left
    // to the caller.
    std::unique_ptr<PointerEventData> Grab(int index, IVec2 origin) {
        Morvane& piece = *level().morvanes().at(static_cast<std::size_t>(index));
        const Vec3 grab = piece.floors().front()->transform().position();
        const Vec3 offset = grab - piece.transform().position();
        PointerEventData pointer(index + 1, Screen(grab));
        level().OnPointerDown(pointer);
        auto moved = std::make_unique<PointerEventData>(
            index + 1, Screen({static_cast<float>(origin.x) + offset.x, 0, static_cast<float>(origin.y) + offset.z}));
        level().OnDrag(*moved);
        return moved;
    }

    std::filesystem::path data;
    HostOptions options;
    std::unique_ptr<game::GameSession> session;
    std::unique_ptr<HeadlessHost> host;
};

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// End of a drag that fits: rounding, the fit test, the bounce, the navigation rebuild and
// sending every walker.
void BM_DropThatFits(benchmark::State& state) {
    Session game(BusyBoard());
    for (int i = 0; i < 5; ++i) {
        game.level().OnEndDrag(*game.Grab(i, kBusyOrigins[i]));
    }
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        auto pointer = game.Grab(5, kBusyOrigins[5]);  // lifts it if placed
        game.host->RunFrame();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        game.level().OnEndDrag(*pointer);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    ReportPercentiles(state, micros);
}
BENCHMARK(BM_DropThatFits)->Unit(benchmark::kMicrosecond);

// One frame with six pieces placed and eight walkers walking; allocations counted.
void BM_FrameOfPlay(benchmark::State& state) {
    Session game(BusyBoard());
    for (int i = 0; i < 6; ++i) {
        game.level().OnEndDrag(*game.Grab(i, kBusyOrigins[i]));
    }
    game.host->RunFrames(60);  // bounces settle, walkers under way
    std::vector<double> micros;
    micros.reserve(state.max_iterations);
    testing_support::AllocationScope allocations;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        game.host->RunFrame();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations.count()) / static_cast<double>(state.iterations());
    int walking = 0;
    for (const auto& mover : game.level().movers()) walking += mover->isComplete() ? 0 : 1;
    state.counters["walking_at_end"] = walking;
    ReportPercentiles(state, micros);
}
BENCHMARK(BM_FrameOfPlay)->Iterations(240)->Unit(benchmark::kMicrosecond);

// A level's load: instancing the template and the level's initialisation (first navigation
// build, pieces from their maps).
void BM_LevelLoad(benchmark::State& state) {
    Session game;
    MorvanePuzzle::Manager& manager = game.session->manager();
    SceneObject& root = game.session->world().CreateObject("Bench Root");
    const auto& levels = manager.levels();
    const MorvanePuzzle::Level& last = dynamic_cast<const MorvanePuzzle::Level&>(*levels.back());
    for (auto _ : state) {
        auto& copy = game.session->world().Instantiate(last, &root.transform());
        copy.Init(manager);
        state.PauseTiming();
        game.session->world().Destroy(copy.sceneObject());
        game.host->RunFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);

}  // namespace
