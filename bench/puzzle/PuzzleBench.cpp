// The puzzle's hot paths in the shipped game, headless: a drop from the tray that fits, a frame
// of play with six placed pieces and eight walkers walking, a level's load, and the solver on a
// shipped level and on big boards.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "app/game/GameSession.h"
#include "engine/assets/Resources.h"
#include "engine/assets/StoredSettings.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/Camera.h"
#include "engine/input/PointerEventData.h"
#include "engine/navigation/NavigationSurface.h"
#include "src/Puzzle/BoardSolver.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/LevelAssessment.h"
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
constexpr int kBusyWidth = 12, kBusyDepth = 20;
// The board with its six 3 x 3 pieces. A wider or deeper one (beyond what a level file may hold)
// keeps it in its near left corner and is island everywhere else.
LevelBoard BusyBoard(int width = kBusyWidth, int depth = kBusyDepth) {
    std::string text = std::string(kBusyBoardCells) + "\n";
    for (int i = 0; i < 6; ++i) text += "piece:\n1,1,1\n1,1,1\n1,1,1\n";
    const LevelBoard busy = ParseLevelBoard(text, "Busy");
    LevelBoard board = busy;
    board.width = width;
    board.height = depth;
    board.cells.assign(static_cast<std::size_t>(width * depth), BoardCell::Island);
    const int farRows = depth - kBusyDepth;
    for (int row = 0; row < kBusyDepth; ++row) {
        for (int column = 0; column < kBusyWidth; ++column)
            board.cells[static_cast<std::size_t>((row + farRows) * width + column)] =
                busy.At(column, row);
    }
    for (auto* markers : {&board.walkers, &board.goals}) {
        for (BoardMarker& marker : *markers) marker.row += farRows;
    }
    return board;
}
// Where the pieces' origins go on the 12 x 20 board; on a wider one the board's x starts further
// left.
constexpr IVec2 kBusyOrigins[6] = {{-6, -4}, {-3, -4}, {0, -4}, {-3, 5}, {0, 5}, {3, 5}};
IVec2 BusyOrigin(int piece, int width) {
    return kBusyOrigins[piece] + IVec2(kBusyWidth / 2 - width / 2, 0);
}

struct Session {
    explicit Session(const LevelBoard* board = nullptr) {
        data = std::filesystem::temp_directory_path() / "morvane-bench";
        std::filesystem::remove_all(data);
        options.headless = true;
        options.fresh = true;
        options.seed = 1;
        options.dataDirectory = data.string();
        // As the headless game runs: nobody listens.
        session = std::make_unique<game::GameSession>(options, game::GameSession::Start::Unheard);
        if (board) {
            SceneObject& level = LevelBuilder::Build(session->world(), *board, "Busy");
            session->manager().SetLevels({level.GetComponent<MorvanePuzzle::Level>()});
        }
        host = std::make_unique<HeadlessHost>(session->world(), options);
        host->RunUntil(
            [&] { return session->manager().state() == Olvarn::Prototype::Manager::State::Game; },
            120);
    }
    ~Session() {
        host.reset();
        session.reset();
        std::filesystem::remove_all(data);
    }
    MorvanePuzzle::Level& level() {
        return dynamic_cast<MorvanePuzzle::Level&>(*session->manager().currentLevel());
    }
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
        const Vec3 target{static_cast<float>(origin.x) + offset.x, 0,
                          static_cast<float>(origin.y) + offset.z};
        // A board larger than a level file holds is framed from further than a press reaches
        // (100 units): for the press and the drag, which are not timed, the camera comes near.
        Transform& eye = Camera::Main()->transform();
        if (glm::length(eye.position() - grab) > 90.f) {
            const Vec3 middle = (grab + target) / 2.f;
            eye.SetPosition(middle + Vec3(0, 40, -20));
            eye.SetForward(middle - eye.position());
        }
        PointerEventData pointer(index + 1, Screen(grab));
        level().OnPointerDown(pointer);
        auto moved = std::make_unique<PointerEventData>(index + 1, Screen(target));
        level().OnDrag(*moved);
        return moved;
    }

    std::filesystem::path data;
    HostOptions options;
    std::unique_ptr<game::GameSession> session;
    std::unique_ptr<HeadlessHost> host;
};

// Times each timed call on the wall clock and on this thread's CPU clock: on a shared, loaded
// machine the CPU figures show the work itself, the wall figures what waiting added.
class CallTimes {
public:
    template <class Work>
    void Time(Work&& work) {
        const auto wall = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuMicros();
        work();
        _cpu.push_back(ThreadCpuMicros() - cpu);
        _wall.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall)
                .count());
    }
    // Room for `count` calls, so timing allocates nothing while allocations are counted.
    void Reserve(std::size_t count) {
        _wall.reserve(count);
        _cpu.reserve(count);
    }
    void Report(benchmark::State& state) {
        Percentiles(state, _wall, "");
        Percentiles(state, _cpu, "cpu_");
    }

private:
    static double ThreadCpuMicros() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    }
    static void Percentiles(benchmark::State& state, std::vector<double>& micros,
                            const std::string& prefix) {
        if (micros.empty()) return;
        std::sort(micros.begin(), micros.end());
        state.counters[prefix + "p50_us"] = micros[micros.size() / 2];
        state.counters[prefix + "p99_us"] =
            micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    std::vector<double> _wall, _cpu;
};

// A player's drop from the tray into the last gap: rounding, the fit test, the bounce, the
// navigation rebuild of the tiles the piece lands on, and sending every walker. Between drops the
// piece is sent back to the tray (untimed) and the mesh rebuilt without it, as it stands before a
// drop in play. The arguments are the board's width and depth: the cost should
// follow what the drop changes, not the board's size.
void BM_DropThatFits(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const LevelBoard board = BusyBoard(width, static_cast<int>(state.range(1)));
    Session game(&board);
    for (int i = 0; i < 5; ++i) {
        game.level().OnEndDrag(*game.Grab(i, BusyOrigin(i, width)));
    }
    Morvane& piece = *game.level().morvanes().at(5);
    NavigationSurface& surface = *game.level().sceneObject().GetComponent<NavigationSurface>();
    CallTimes times;
    int tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (piece.isPlace()) {
            // Dropped onto another piece, where it does not fit: it glides home to the tray.
            game.level().OnEndDrag(*game.Grab(5, BusyOrigin(0, width)));
            game.host->RunFrames(30);  // the glide home ends
            surface.Rebuild();
        }
        auto pointer = game.Grab(5, BusyOrigin(5, width));
        game.host->RunFrame();
        state.ResumeTiming();
        times.Time([&] { game.level().OnEndDrag(*pointer); });
        tiles = surface.tilesBuiltLastTime();
        if (!piece.isPlace()) state.SkipWithError("the piece did not fit");
    }
    state.counters["tiles_rebuilt"] = tiles;
    state.counters["tiles"] = surface.tileCount();
    times.Report(state);
}
BENCHMARK(BM_DropThatFits)
    ->Args({kBusyWidth, kBusyDepth})
    ->Args({4 * kBusyWidth, 4 * kBusyDepth})
    ->Unit(benchmark::kMicrosecond);

// One frame with six pieces placed and eight walkers walking; allocations counted.
void BM_FrameOfPlay(benchmark::State& state) {
    const LevelBoard board = BusyBoard();
    Session game(&board);
    for (int i = 0; i < 6; ++i) {
        game.level().OnEndDrag(*game.Grab(i, BusyOrigin(i, kBusyWidth)));
    }
    game.host->RunFrames(60);  // bounces settle, walkers under way
    CallTimes times;
    times.Reserve(static_cast<std::size_t>(state.max_iterations));
    testing_support::AllocationScope allocations;
    for (auto _ : state) times.Time([&] { game.host->RunFrame(); });
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.count()) / static_cast<double>(state.iterations());
    int walking = 0;
    for (const auto& mover : game.level().movers()) walking += mover->isComplete() ? 0 : 1;
    state.counters["walking_at_end"] = walking;
    times.Report(state);
}
BENCHMARK(BM_FrameOfPlay)->Iterations(240)->Unit(benchmark::kMicrosecond);

// A level's load: instancing the template and the level's initialisation (first navigation
// build, pieces from their maps).
void BM_LevelLoad(benchmark::State& state) {
    Session game;
    MorvanePuzzle::Manager& manager = game.session->manager();
    SceneObject& root = game.session->world().CreateObject("Bench Root");
    const MorvanePuzzle::Level& last =
        dynamic_cast<const MorvanePuzzle::Level&>(*manager.LevelTemplate(manager.LevelCount() - 1));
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

std::string LevelFile(const std::string& name) {
    std::ifstream in(Resources::Root() / "Levels" / (name + ".level"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The solver's verdict and every needed-pieces solution (up to the checker's count) on `text`:
// the work behind each line of the level checker and each change in the level editor.
void SolveAndCount(benchmark::State& state, const std::string& text) {
    const LevelBoard board = ParseLevelBoard(text, "Bench");
    SolverReport report;
    for (auto _ : state) {
        report = BoardSolver(board).Solve(LevelAssessment::kSolutionLimit);
        benchmark::DoNotOptimize(report);
    }
    state.counters["placements_tried"] = static_cast<double>(report.placementsTried);
    state.counters["solutions"] = report.solutionCount;
}

// The shipped level whose search tries the most placements.
void BM_SolveShippedLevel(benchmark::State& state) {
    std::string hardest;
    std::int64_t most = -1;
    for (const auto& entry : std::filesystem::directory_iterator(Resources::Root() / "Levels")) {
        const std::string name = entry.path().stem().string();
        const auto tried = BoardSolver(ParseLevelBoard(LevelFile(name), name))
                               .Solve(LevelAssessment::kSolutionLimit)
                               .placementsTried;
        if (tried > most) std::tie(most, hardest) = std::tie(tried, name);
    }
    state.SetLabel(hardest);
    SolveAndCount(state, LevelFile(hardest));
}
BENCHMARK(BM_SolveShippedLevel)->Unit(benchmark::kMicrosecond);

// The autoplay bot's search on every shipped level in turn: the first solution with as few pieces
// as any, which it then plays.
void BM_SolveEveryShippedLevelForTheBot(benchmark::State& state) {
    std::vector<LevelBoard> boards;
    for (const auto& entry : std::filesystem::directory_iterator(Resources::Root() / "Levels")) {
        const std::string name = entry.path().stem().string();
        boards.push_back(ParseLevelBoard(LevelFile(name), name));
    }
    int solved = 0;
    for (auto _ : state) {
        solved = 0;
        for (const LevelBoard& board : boards)
            solved += BoardSolver(board).Solve().solution ? 1 : 0;
    }
    state.counters["levels"] = static_cast<double>(boards.size());
    if (solved != static_cast<int>(boards.size()))
        state.SkipWithError("a shipped level has no solution");
}
BENCHMARK(BM_SolveEveryShippedLevelForTheBot)->Unit(benchmark::kMicrosecond);

// A 40 x 40 gap, six pieces: one-cell pieces that can never cross it, or bars that cross it
// only in one straight line.
std::string WideGap(const std::string& piece) {
    std::string text = "board:\n0" + std::string(40, '~') + "a\n";
    for (int row = 1; row < 40; ++row) text += "#" + std::string(40, '~') + "#\n";
    for (int i = 0; i < 6; ++i) text += "piece:\n" + piece + "\n";
    return text;
}
void BM_SolveWideGapOfOneCellPieces(benchmark::State& state) {
    SolveAndCount(state, WideGap("1"));
}
BENCHMARK(BM_SolveWideGapOfOneCellPieces)->Unit(benchmark::kMicrosecond);
void BM_SolveWideGapOfBars(benchmark::State& state) {
    SolveAndCount(state, WideGap("1,1,1,1,1,1,1"));
}
BENCHMARK(BM_SolveWideGapOfBars)->Unit(benchmark::kMicrosecond);

// A 40 x 40 gap with the goal on an island eleven cells out, and twelve cells of pieces: solvable
// in many ways.
void BM_SolveWideGapSolvable(benchmark::State& state) {
    std::string text = "board:\n";
    for (int row = 0; row < 40; ++row) {
        std::string line = "#" + std::string(40, '~') + "#";
        if (row == 20) line[0] = '0', line[12] = 'a';
        text += line + "\n";
    }
    text += "piece:\n1,1,1\npiece:\n1,1,1\npiece:\n1,1,1\npiece:\n1\npiece:\n1,1\n";
    SolveAndCount(state, text);
}
BENCHMARK(BM_SolveWideGapSolvable)->Unit(benchmark::kMillisecond);

}  // namespace
