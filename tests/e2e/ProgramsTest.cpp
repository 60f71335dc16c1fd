// The game and the level checker, run as programs on a copy of the game's assets with fixture
// levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ProgramRun;
using testing_support::Quoted;
using testing_support::RunProgram;

// The shipped assets with only the level files `levels` (name, text), in file-name order.
void WriteAssets(const fs::path& assets, const std::vector<std::pair<std::string, std::string>>& levels) {
    fs::copy(fs::path(MORVANE_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(assets / "Resources" / "Levels")) fs::remove(entry.path());
    for (const auto& [name, text] : levels) std::ofstream(assets / "Resources" / "Levels" / (name + ".level")) << text;
}

std::string Shipped(const std::string& name) {
    std::ifstream in(fs::path(MORVANE_SOURCE_DIR) / "assets/Resources/Levels" / (name + ".level"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HasLine(const std::string& out, const std::string& line) { return out.find(line) != std::string::npos; }

TEST(LevelCheck, EachLevelIsReplayedAsItselfWhateverFailedBeforeIt) {
    testing_support::TempDirectory assets;
    WriteAssets(assets.path(), {
        {"Level00", "board:\n#0~~a#\npiece:\n1\n"},          // one cell for a two-cell gap
        {"Level01", Shipped("Level01")},
        {"Level02", "board:\n#0#a#\n~~~~~\npiece:\n1\n"},     // the walker needs no piece
        {"Level03", "board:\n#0~a#\npiece:\n1,x\n"},          // malformed: the game leaves it out
        {"Level04", Shipped("Level02")},
    });
    const ProgramRun run = RunProgram("MORVANE_ASSETS=" + Quoted(assets.path()) + " '" LEVELCHECK "'");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[1/5] Level00.level: FAILED, unsolvable")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[2/5] Level01.level: ok, ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[3/5] Level02.level: FAILED, solvable without placing any piece")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[4/5] Level03.level: FAILED, malformed: ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[5/5] Level04.level: ok, ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "5 levels, 2 passed, 3 failed")) << run.out;
}

// A 40 x 40 gap with six one-cell pieces (1.9 KB), and a wide gap whose pieces leave the solver
// too many ways to try: the checker and the bot both end at once, each with its reason.
std::string WideGap(int width, const std::string& piece) {
    std::string text = "board:\n0" + std::string(static_cast<std::size_t>(width), '~') + "a\n";
    for (int row = 1; row < 40; ++row) text += "#" + std::string(static_cast<std::size_t>(width), '~') + "#\n";
    for (int i = 0; i < 6; ++i) text += "piece:\n" + piece + "\n";
    return text;
}

TEST(LevelCheck, HugeLevelsEndQuicklyInTheCheckerAndInAutoplay) {
    struct Case {
        const char* name;
        std::string level;
        const char* checked;  // the checker's line
        const char* played;   // the bot's failure
    };
    const Case cases[] = {
        {"too few cells", WideGap(40, "1"), "[1/1] Level01.level: FAILED, unsolvable",
         "morvane: autoplay failed: level 'Level01' has no solution"},
        {"too many ways", WideGap(39, "1,1,1,1,1,1,1"),
         "[1/1] Level01.level: FAILED, too large to check: the solver gave up after 200000 placements",
         "morvane: autoplay failed: level 'Level01' is too large for the solver to check (200000 placements tried); "
         "the bot cannot play it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDirectory assets;
        testing_support::TempDirectory data;
        WriteAssets(assets.path(), {{"Level01", c.level}});
        const ProgramRun checked = RunProgram("MORVANE_ASSETS=" + Quoted(assets.path()) + " '" LEVELCHECK "'");
        EXPECT_EQ(checked.exitCode, 1) << checked.out;
        EXPECT_TRUE(HasLine(checked.out, c.checked)) << checked.out;
        const ProgramRun played = RunProgram("MORVANE_ASSETS=" + Quoted(assets.path()) + " '" MORVANE_GAME
                                             "' --headless --autoplay --data-dir " + Quoted(data.path()));
        EXPECT_EQ(played.exitCode, 1) << played.out;
        EXPECT_TRUE(HasLine(played.out, c.played)) << played.out;
    }
}

// Every level broken, by its own file or by a part that all levels are made of: the game names
// what is wrong, says that no level can be played and exits non-zero, headless or in a window.
TEST(GameProgram, WithNoPlayableLevelItSaysSoAndExitsNonZero) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> levels;
        std::pair<const char*, const char*> replacedResource;  // path under Resources, new text
        const char* error;
    };
    const Case cases[] = {
        {"broken level file", {{"Level01", "board:\n#0~a#\npiece:\n1,x\n"}}, {},
         "Level01.level:4: piece cell 'x' is neither 0 nor 1"},
        {"walker template without its component", {{"Level01", Shipped("Level01")}},
         {"Puzzle/Mover.json", R"({"name": "Mover"})"}, "the level part 'Puzzle/Mover' has no Mover component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDirectory assets;
        testing_support::TempDirectory data;
        WriteAssets(assets.path(), c.levels);
        if (c.replacedResource.first) std::ofstream(assets.path() / "Resources" / c.replacedResource.first) << c.replacedResource.second;
        for (const char* options : {"--headless --autoplay", "--headless --frames 30", "--frames 30"}) {
            const ProgramRun run = RunProgram("MORVANE_ASSETS=" + Quoted(assets.path()) + " '" MORVANE_GAME "' " + options +
                                              " --data-dir " + Quoted(data.path()));
            EXPECT_EQ(run.exitCode, 1) << options << ": " << run.out;
            EXPECT_TRUE(HasLine(run.out, c.error)) << options << ": " << run.out;
            EXPECT_TRUE(HasLine(run.out, "morvane: no playable level: ")) << options << ": " << run.out;
            EXPECT_FALSE(HasLine(run.out, "null")) << options << ": " << run.out;
        }
    }
}

}  // namespace
