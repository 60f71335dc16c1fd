// The game and the level checker, run as programs on a copy of the game's assets with fixture
// levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ProgramRun;
using testing_support::Quoted;
using testing_support::RunProgram;

// The shipped assets with only the level files `levels` (name, text), in file-name order.
void WriteAssets(const fs::path& assets,
                 const std::vector<std::pair<std::string, std::string>>& levels) {
    fs::copy(fs::path(MORVANE_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(assets / "Resources" / "Levels"))
        fs::remove(entry.path());
    for (const auto& [name, text] : levels)
        std::ofstream(assets / "Resources" / "Levels" / (name + ".level")) << text;
}

std::string Shipped(const std::string& name) {
    std::ifstream in(fs::path(MORVANE_SOURCE_DIR) / "assets/Resources/Levels" / (name + ".level"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HasLine(const std::string& out, const std::string& line) {
    return out.find(line) != std::string::npos;
}

TEST(LevelCheck, EachLevelIsReplayedAsItselfWhateverFailedBeforeIt) {
    testing_support::TempDirectory assets;
    WriteAssets(
        assets.path(),
        {
            {"Level00", "board:\n#0~~a#\npiece:\n1\n"},  // one cell for a two-cell gap
            {"Level01", Shipped("Level01")},
            {"Level02", "board:\n#0#a#\n~~~~~\npiece:\n1\n"},  // the walker needs no piece
            {"Level03", "board:\n#0~a#\npiece:\n1,x\n"},       // malformed: the game leaves it out
            {"Level04", Shipped("Level02")},
        });
    const ProgramRun run =
        RunProgram("MORVANE_ASSETS=" + Quoted(assets.path()) + " '" LEVELCHECK "'");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[1/5] Level00.level: FAILED, unsolvable")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[2/5] Level01.level: ok, ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[3/5] Level02.level: FAILED, solvable without placing any piece"))
        << run.out;
    EXPECT_TRUE(HasLine(run.out, "[4/5] Level03.level: FAILED, malformed: ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "[5/5] Level04.level: ok, ")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "5 levels, 2 passed, 3 failed")) << run.out;
}

// A 40 x 40 gap with six one-cell pieces (1.9 KB), and a wide gap whose pieces leave the solver
// too many ways to try: the checker and the bot both end at once, each with its reason.
std::string WideGap(int width, const std::string& piece) {
    std::string text = "board:\n0" + std::string(static_cast<std::size_t>(width), '~') + "a\n";
    for (int row = 1; row < 40; ++row)
        text += "#" + std::string(static_cast<std::size_t>(width), '~') + "#\n";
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
         "[1/1] Level01.level: FAILED, too large to check: the solver gave up after 200000 "
         "placements",
         "morvane: autoplay failed: level 'Level01' is too large for the solver to check (200000 "
         "placements tried); "
         "the bot cannot play it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDirectory assets;
        testing_support::TempDirectory data;
        WriteAssets(assets.path(), {{"Level01", c.level}});
        const ProgramRun checked =
            RunProgram("MORVANE_ASSETS=" + Quoted(assets.path()) + " '" LEVELCHECK "'");
        EXPECT_EQ(checked.exitCode, 1) << checked.out;
        EXPECT_TRUE(HasLine(checked.out, c.checked)) << checked.out;
        const ProgramRun played = RunProgram(
            "MORVANE_ASSETS=" + Quoted(assets.path()) +
            " '" MORVANE_GAME "' --headless --autoplay --data-dir " + Quoted(data.path()));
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
        {"broken level file",
         {{"Level01", "board:\n#0~a#\npiece:\n1,x\n"}},
         {},
         "Level01.level:4: piece cell 'x' is neither 0 nor 1"},
        {"walker template without its component",
         {{"Level01", Shipped("Level01")}},
         {"Puzzle/Mover.json", R"({"name": "Mover"})"},
         "the level part 'Puzzle/Mover' has no Mover component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDirectory assets;
        testing_support::TempDirectory data;
        WriteAssets(assets.path(), c.levels);
        if (c.replacedResource.first)
            std::ofstream(assets.path() / "Resources" / c.replacedResource.first)
                << c.replacedResource.second;
        for (const char* options :
             {"--headless --autoplay", "--headless --frames 30", "--frames 30"}) {
            const ProgramRun run =
                RunProgram("MORVANE_ASSETS=" + Quoted(assets.path()) + " '" MORVANE_GAME "' " +
                           options + " --data-dir " + Quoted(data.path()));
            EXPECT_EQ(run.exitCode, 1) << options << ": " << run.out;
            EXPECT_TRUE(HasLine(run.out, c.error)) << options << ": " << run.out;
            EXPECT_TRUE(HasLine(run.out, "morvane: no playable level: "))
                << options << ": " << run.out;
            EXPECT_FALSE(HasLine(run.out, "null")) << options << ": " << run.out;
        }
    }
}

// A level part symlinked to a system file: the game refuses to read it, says which part and where
// the link leads, never echoes the file, and ends as with any broken part.
TEST(GameProgram, APartSymlinkedOutOfTheAssetsIsRefusedWithoutReadingIt) {
    testing_support::TempDirectory assets;
    testing_support::TempDirectory data;
    WriteAssets(assets.path(), {{"Level01", Shipped("Level01")}});
    fs::remove(assets.path() / "Resources/Puzzle/Mover.json");
    fs::create_symlink("/etc/passwd", assets.path() / "Resources/Puzzle/Mover.json");
    const ProgramRun run =
        RunProgram("MORVANE_ASSETS=" + Quoted(assets.path()) +
                   " '" MORVANE_GAME "' --headless --autoplay --data-dir " + Quoted(data.path()));
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(HasLine(run.out,
                        "resource 'Puzzle/Mover.json': a symbolic link leads it to '/etc/passwd', "
                        "outside the folder"))
        << run.out;
    EXPECT_TRUE(HasLine(run.out, "morvane: no playable level: ")) << run.out;
    EXPECT_FALSE(HasLine(run.out, "root:"))
        << "the linked file's bytes stay out of the log: " << run.out;
}

// A level file saved with a byte-order mark and Windows line ends plays like any other.
TEST(GameProgram, ALevelFileWithAByteOrderMarkPlays) {
    std::string windows = "\xEF\xBB\xBF";
    for (const char c : Shipped("Level01"))
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    testing_support::TempDirectory assets;
    testing_support::TempDirectory data;
    WriteAssets(assets.path(), {{"Level01", windows}});
    const ProgramRun run =
        RunProgram("MORVANE_ASSETS=" + Quoted(assets.path()) +
                   " '" MORVANE_GAME "' --headless --autoplay --data-dir " + Quoted(data.path()));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(HasLine(run.out, "autoplay: 1 of 1 levels")) << run.out;
}

// --help lists every option and runs nothing; what needs a window is refused headless with the
// reason, instead of being quietly skipped.
TEST(GameProgram, HelpListsTheOptionsAndWindowOnlyOptionsAreRefusedHeadless) {
    testing_support::TempDirectory data;
    for (const char* help : {"--help", "-h", "--headless --help"}) {
        SCOPED_TRACE(help);
        const ProgramRun run = RunProgram("'" MORVANE_GAME "' " + std::string(help));
        EXPECT_EQ(run.exitCode, 0) << run.out;
        for (const char* option :
             {"--headless", "--autoplay", "--data-dir DIR", "--screenshot FILE.png",
              "--replay FILE", "--scene NAME", "MORVANE_ASSETS"}) {
            EXPECT_TRUE(HasLine(run.out, option)) << option << ": " << run.out;
        }
        EXPECT_FALSE(fs::exists(data.path() / "settings.sqlite3"));
    }
    const fs::path shot = data.path() / "shot.png";
    for (const std::string& options :
         {"--headless --frames 5 --screenshot " + Quoted(shot),
          "--headless --scene showcase --frames 5 --screenshot " + Quoted(shot)}) {
        SCOPED_TRACE(options);
        const ProgramRun run =
            RunProgram("'" MORVANE_GAME "' " + options + " --data-dir " + Quoted(data.path()));
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_TRUE(HasLine(run.out,
                            "morvane: --screenshot needs a window (a headless run draws no "
                            "pixels); run under xvfb-run -a"))
            << run.out;
        EXPECT_FALSE(fs::exists(shot));
    }
}

// Keeps only the first `count` levels of the assets under `assets`.
void KeepLevels(const fs::path& assets, std::size_t count) {
    std::vector<fs::path> levels;
    for (const auto& entry : fs::directory_iterator(assets / "Resources" / "Levels"))
        levels.push_back(entry.path());
    std::sort(levels.begin(), levels.end());
    for (std::size_t i = count; i < levels.size(); ++i) fs::remove(levels[i]);
}

// The game as a player gets it: installed by `cmake --install` into a prefix that is then moved
// elsewhere, and packed by `cpack` and unpacked. Each runs headless from another folder, with no
// MORVANE_ASSETS, on the assets that came with it (cut down to two levels here, so the run shows
// whose assets it played: the source tree has more).
TEST(InstalledGame, RunsFromAnyFolderOnTheAssetsInstalledWithIt) {
    testing_support::TempDirectory work;
    const fs::path prefix = work.path() / "prefix";
    const ProgramRun install = RunProgram(
        "'" CMAKE_COMMAND "' --install '" MORVANE_BUILD_DIR "' --prefix " + Quoted(prefix));
    ASSERT_EQ(install.exitCode, 0) << install.out;
    const fs::path moved = work.path() / "moved" / "game";
    fs::create_directories(moved.parent_path());
    fs::rename(prefix, moved);

    const ProgramRun pack = RunProgram("cd " + Quoted(work.path()) +
                                       " && '" CPACK_COMMAND "' --config '" MORVANE_BUILD_DIR
                                       "/CPackConfig.cmake' -B " +
                                       Quoted(work.path() / "package"));
    ASSERT_EQ(pack.exitCode, 0) << pack.out;
    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(work.path() / "package")) {
        if (entry.path().string().ends_with(".tar.gz")) archives.push_back(entry.path());
    }
    ASSERT_EQ(archives.size(), 1u) << pack.out;
    const fs::path unpacked = work.path() / "unpacked";
    fs::create_directories(unpacked);
    const ProgramRun untar =
        RunProgram("tar -xzf " + Quoted(archives.front()) + " -C " + Quoted(unpacked));
    ASSERT_EQ(untar.exitCode, 0) << untar.out;
    const fs::path packaged = fs::directory_iterator(unpacked)->path();

    for (const fs::path& root : {moved, packaged}) {
        SCOPED_TRACE(root.string());
        ASSERT_TRUE(fs::is_regular_file(root / "bin" / "morvane"));
        KeepLevels(root / "share/morvane-puzzle/assets", 2);
        const fs::path data = root / "data";
        const ProgramRun run =
            RunProgram("cd / && env -u MORVANE_ASSETS " + Quoted(root / "bin" / "morvane") +
                       " --headless --autoplay --data-dir " + Quoted(data));
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_TRUE(HasLine(run.out, "autoplay: 2 of 2 levels")) << run.out;
        const ProgramRun listed =
            RunProgram(Quoted(root / "bin" / "attribution-log") + " --data-dir " + Quoted(data));
        EXPECT_EQ(listed.exitCode, 0) << listed.out;
        EXPECT_TRUE(HasLine(listed.out, "\"kind\":\"start\"")) << listed.out;
    }
}

}  // namespace
