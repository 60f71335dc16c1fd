// Runs the level-file and solver fuzz entry points over the shipped levels, every cut of one and
// many changed bytes, so every CI build exercises what the libFuzzer targets check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/Puzzle/LevelBoardFuzz.h"

namespace {

namespace fs = std::filesystem;

// Binary mode hands the reader the exact bytes, line ends included. A file that is empty or cannot
// be opened gives an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Moving the stream lets str() hand over its buffer instead of copying it.
    return std::move(bytes).str();
}

TEST(LevelFileFuzz, ShippedLevelsReadAndSolveByTheRules) {
    int levels = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(MORVANE_SOURCE_DIR) / "assets/Resources/Levels")) {
        const std::string text = Read(entry.path());
        EXPECT_EQ(level_test::FuzzLevelBoard(text), "") << entry.path();
        EXPECT_EQ(level_test::FuzzBoardSolver(text), "") << entry.path();
        ++levels;
    }
    // Without this, an empty directory would pass with nothing checked.
    EXPECT_GT(levels, 0);
}

TEST(LevelFileFuzz, CutsAndChangedBytesKeepTheRules) {
    const std::string valid =
        "title: T\n// c\nboard:\n#0~~a#\n#1~.b#\n\npiece:\n1,1\npiece:\n1\n0,1\n";
    // The bound is inclusive, so the 60-byte sample gives 61 cuts, from no input at all to the
    // whole text.
    for (std::size_t length = 0; length <= valid.size(); ++length) {
        const std::string_view cut = std::string_view(valid).substr(0, length);
        ASSERT_EQ(level_test::FuzzLevelBoard(cut), "") << length;
        ASSERT_EQ(level_test::FuzzBoardSolver(cut), "") << length;
    }
    for (std::size_t at = 0; at < valid.size(); ++at) {
        for (const char value : {'\0', '\n', '#', '~', '0', 'a', '1', ',', ':', '\xff'}) {
            // A fresh copy each time keeps exactly one position changed, over 60 * 10 = 600
            // inputs. Where the value equals the original byte, the valid text simply runs again.
            std::string changed = valid;
            changed[at] = value;
            ASSERT_EQ(level_test::FuzzLevelBoard(changed), "") << changed;
            ASSERT_EQ(level_test::FuzzBoardSolver(changed), "") << changed;
        }
    }
}

}  // namespace
