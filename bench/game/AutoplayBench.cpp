// Headless autoplay of 1,000 levels, as scripts/play runs the game without a display: the game
// program itself, on a copy of the assets whose level folder holds the shipped levels over and
// over (Level0001 ... Level1000). Times the whole run on the wall clock, start-up included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 1000;

// A copy of the shipped assets with `count` levels made from the shipped ones in turn.
void MakeAssets(const fs::path& to, int count) {
    const fs::path from = MORVANE_ASSETS_DIR;
    fs::copy(from, to, fs::copy_options::recursive);
    const fs::path levels = to / "Resources" / "Levels";
    std::vector<fs::path> shipped;
    for (const auto& entry : fs::directory_iterator(levels)) {
        if (entry.path().extension() == ".level") shipped.push_back(entry.path());
    }
    std::sort(shipped.begin(), shipped.end());
    const fs::path made = to / "Resources" / "Made";
    fs::create_directories(made);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Level%04d.level", i + 1);
        fs::copy_file(shipped[static_cast<std::size_t>(i) % shipped.size()], made / name);
    }
    fs::remove_all(levels);
    fs::rename(made, levels);
}

// The game's summary line: "autoplay: N of M levels in F frames, G s of game time, W s wall".
struct Summary {
    long long won = -1, levels = -1, frames = -1;
    double gameSeconds = -1, wallSeconds = -1;
};
Summary ReadSummary(const std::string& out) {
    Summary summary;
    const std::size_t at = out.rfind("autoplay: ");
    if (at != std::string::npos) {
        std::sscanf(out.c_str() + at,
                    "autoplay: %lld of %lld levels in %lld frames, %lf s of game time, %lf s wall",
                    &summary.won, &summary.levels, &summary.frames, &summary.gameSeconds,
                    &summary.wallSeconds);
    }
    return summary;
}

void BM_AutoplayThousandLevels(benchmark::State& state) {
    const testing_support::TempDirectory directory;
    const fs::path assets = directory.path() / "assets";
    MakeAssets(assets, kLevels);
    const std::string command = "MORVANE_ASSETS=" + testing_support::Quoted(assets) + " " +
                                MORVANE_GAME + " --headless --autoplay --fresh --data-dir " +
                                testing_support::Quoted(directory.path() / "data");
    testing_support::ProgramRun run{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run = testing_support::RunProgram(command);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (run.exitCode != 0) {
        const std::size_t tail = run.out.size() > 600 ? run.out.size() - 600 : 0;
        state.SkipWithError(("the game failed: " + run.out.substr(tail)).c_str());
        return;
    }
    const Summary summary = ReadSummary(run.out);
    if (summary.won != kLevels) {
        state.SkipWithError("the game's summary does not say that every level was won");
        return;
    }
    state.counters["levels_won"] = static_cast<double>(summary.won);
    state.counters["frames"] = static_cast<double>(summary.frames);
    state.counters["autoplay_wall_s"] = summary.wallSeconds;  // the run without its start-up
}
BENCHMARK(BM_AutoplayThousandLevels)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
