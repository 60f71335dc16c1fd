// The level checker, run as a program on a copy of the game's assets with fixture levels.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode;
    std::string out;
};

// Runs the checker on the assets folder `assets`; standard error joins standard output.
ToolRun RunLevelCheck(const fs::path& assets) {
    const std::string command = "MORVANE_ASSETS='" + assets.string() + "' '" LEVELCHECK "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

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
    const ToolRun run = RunLevelCheck(assets.path());
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[1/5] Level00.level: FAILED, unsolvable")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[2/5] Level01.level: ok, ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[3/5] Level02.level: FAILED, solvable without placing any piece")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[4/5] Level03.level: FAILED, malformed: ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[5/5] Level04.level: ok, ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "5 levels, 2 passed, 3 failed")) << run.out;
}

}  // namespace
