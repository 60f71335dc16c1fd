#pragma once
// Finds where to drop a level's pieces so that every walker can walk to the goal of its code.
// It reasons on the board's grid (walkers walk over islands and placed piece cells, from cell to
// cell across shared edges); the level checker then replays the answer in the game itself.
#include <optional>
#include <vector>

#include "src/Puzzle/LevelBoard.h"

namespace MorvanePuzzle {

struct BoardSolution {
    // World position (x, z) of each piece's origin, or none for a piece left in its slot.
    std::vector<std::optional<engine::IVec2>> placements;
    [[nodiscard]] int placedCount() const;
};

class BoardSolver {
public:
    explicit BoardSolver(const LevelBoard& board);

    // Every whole-number origin where all of the piece's cells rest on gap cells.
    [[nodiscard]] const std::vector<engine::IVec2>& CandidateOrigins(int piece) const {
        return _candidates.at(static_cast<std::size_t>(piece));
    }
    // True when every walker reaches a goal of its code with the given pieces placed (cells of
    // placed pieces may not overlap).
    [[nodiscard]] bool AllWalkersArrive(const BoardSolution& solution) const;
    // A solution using as few pieces as possible, or none.
    [[nodiscard]] std::optional<BoardSolution> Solve() const;
    // Number of distinct solutions, counting at most `limit`.
    [[nodiscard]] int CountSolutions(int limit) const;

private:
    bool Search(std::size_t piece, std::vector<char>& covered, BoardSolution& current, int maxPlaced,
                int& found, int limit, std::optional<BoardSolution>* best) const;
    bool Connected(const std::vector<char>& walkable) const;

    const LevelBoard& _board;
    std::vector<std::vector<engine::IVec2>> _cells;       // per piece: cell offsets
    std::vector<std::vector<engine::IVec2>> _candidates;  // per piece: valid origins
};

}  // namespace MorvanePuzzle
