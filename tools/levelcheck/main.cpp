// Level checker: every shipped level must parse, be solvable, and need its pieces.
// Usage: levelcheck [LEVELS_DIR]   (default: the source tree's assets/Resources/Levels)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/Puzzle/BoardSolver.h"
#include "src/Puzzle/LevelBoard.h"

namespace fs = std::filesystem;
using namespace MorvanePuzzle;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An empty string when the level is good, else the reason.
std::string Check(const fs::path& path, std::string& summary) {
    try {
        const LevelBoard board = ParseLevelBoard(ReadFile(path), path.filename().string());
        const BoardSolver solver(board);
        BoardSolution none{std::vector<std::optional<engine::IVec2>>(board.pieceMaps.size())};
        if (solver.AllWalkersArrive(none)) return "solvable without placing any piece";
        const auto solution = solver.Solve();
        if (!solution) return "unsolvable: no placement of its pieces lets every walker reach its goal";
        summary = std::to_string(solution->placedCount()) + " of " + std::to_string(board.pieceMaps.size()) +
                  " pieces, " + std::to_string(solver.CountSolutions(100)) + " solution(s)";
        return {};
    } catch (const LevelFormatError& error) {
        return std::string("malformed: ") + error.what();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::path(MORVANE_SOURCE_DIR) / "assets/Resources/Levels";
    std::vector<fs::path> levels;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().extension() == ".level") levels.push_back(entry.path());
    }
    if (error || levels.empty()) {
        std::fprintf(stderr, "levelcheck: no level files (*.level) in %s\n", dir.c_str());
        return 2;
    }
    std::sort(levels.begin(), levels.end());
    int failures = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        std::string summary;
        const std::string problem = Check(levels[i], summary);
        std::printf("[%zu/%zu] %s: %s\n", i + 1, levels.size(), levels[i].filename().c_str(),
                    problem.empty() ? ("ok, " + summary).c_str() : ("FAILED, " + problem).c_str());
        if (!problem.empty()) ++failures;
    }
    std::printf("%zu levels, %d passed, %d failed\n", levels.size(),
                static_cast<int>(levels.size()) - failures, failures);
    return failures == 0 ? 0 : 1;
}
