// Data-file reading and writing, and stored-settings writes and commits.
#include <benchmark/benchmark.h>

#include "engine/assets/DataFile.h"
#include "engine/assets/StoredSettings.h"
#include "tests/assets/TestComponents.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace engine;

// A level-sized template: `pieces` children, each with cells that refer back to their piece.
std::string LevelDocument(int pieces) {
    // A ref is a path of object names from the root, so the names written here and the refs below
    // must change together. The tree holds 1 + 10 * pieces objects: 61 for 6 pieces, 241 for 24.
    std::string text =
        R"({"name": "Level", "components": [{"type": "Marker", "fields": {"_code": 1}}], "children": [)";
    for (int p = 0; p < pieces; ++p) {
        const std::string piece = "Piece " + std::to_string(p);
        // The comma goes before each piece but the first, since JSON allows none after the last
        // element.
        text +=
            (p ? "," : "") + std::string(R"({"name": ")") + piece +
            R"(", "transform": {"position": [1, 0, 2], "rotation": [0, 90, 0]}, "components": [{"type": "Marker", "fields": {"_code": 3, "_tint": "#FF8000", "_offset": [0, 1, 0]}}], "children": [)";
        for (int c = 0; c < 9; ++c) {
            // For p = 2 and c = 4 this gives "Cell 4", whose _partner is "Level/Piece 2" and whose
            // _anchor is the root.
            text +=
                (c ? "," : "") + std::string(R"({"name": "Cell )") + std::to_string(c) +
                R"(", "components": [{"type": "Marker", "fields": {"_partner": {"ref": "Level/)" +
                piece + R"("}, "_anchor": {"ref": "Level"}}}, {"type": "Beacon"}]})";
        }
        text += "]}";
    }
    return text + "]}";
}

// The text is built once, before the loop, so building it stays out of the timing.
void BM_ReadTemplate(benchmark::State& state) {
    assets_test::RegisterTestTypes();
    World world;
    const std::string text = LevelDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SceneObject& root = DataFile::ReadTemplate(world, text, "Bench.json");
        world.Destroy(root);
        // Destroyed objects are freed by a frame; without it every iteration's tree would pile up
        // in the world. Teardown is therefore part of the measured time.
        world.RunFrame(0.f);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * static_cast<std::int64_t>(text.size())));
}
BENCHMARK(BM_ReadTemplate)->Arg(6)->Arg(24);

// One tree is read up front and written again each time, so reading costs nothing here.
void BM_WriteTemplate(benchmark::State& state) {
    assets_test::RegisterTestTypes();
    World world;
    SceneObject& root = DataFile::ReadTemplate(
        world, LevelDocument(static_cast<int>(state.range(0))), "Bench.json");
    for (auto _ : state) benchmark::DoNotOptimize(DataFile::WriteTemplate(root));
}
BENCHMARK(BM_WriteTemplate)->Arg(6)->Arg(24);

// A write inside the open transaction, as the game does on every level end.
void BM_StoredSettingsSetInt(benchmark::State& state) {
    testing_support::TempDirectory dir;
    StoredSettings::SetDataDirectory(dir.path());
    std::int32_t value = 0;
    for (auto _ : state) StoredSettings::SetInt("PrototypeLevelIndex", ++value);
    // The settings are static state shared by these benchmarks. Close them before the directory is
    // reset and before dir goes out of scope at the end of the function.
    StoredSettings::Close();
    StoredSettings::SetDataDirectory({});
}
BENCHMARK(BM_StoredSettingsSetInt);

// A write and its commit to disk.
void BM_StoredSettingsSetAndFlush(benchmark::State& state) {
    testing_support::TempDirectory dir;
    StoredSettings::SetDataDirectory(dir.path());
    std::int32_t value = 0;
    for (auto _ : state) {
        // The value grows each time, so no write repeats the stored one.
        StoredSettings::SetInt("PrototypeLevelIndex", ++value);
        StoredSettings::Flush();
    }
    StoredSettings::Close();
    StoredSettings::SetDataDirectory({});
}
BENCHMARK(BM_StoredSettingsSetAndFlush);

void BM_StoredSettingsGetInt(benchmark::State& state) {
    testing_support::TempDirectory dir;
    StoredSettings::SetDataDirectory(dir.path());
    // Stored first so that the lookups find a key. No Flush follows, so the reads run with this
    // write not explicitly committed.
    StoredSettings::SetInt("PrototypeLevelIndex", 5);
    for (auto _ : state) benchmark::DoNotOptimize(StoredSettings::GetInt("PrototypeLevelIndex"));
    StoredSettings::Close();
    StoredSettings::SetDataDirectory({});
}
BENCHMARK(BM_StoredSettingsGetInt);

}  // namespace
