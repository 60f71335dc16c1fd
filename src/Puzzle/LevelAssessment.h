#pragma once
// What the level checker and the level editor say about a board: whether the checker accepts it
// (and if not, why), and how hard the solver finds it.
#include <string>

#include "src/Puzzle/BoardSolver.h"
#include "src/Puzzle/LevelBoard.h"

namespace MorvanePuzzle {

struct LevelAssessment {
    SolverReport report;    // solutions counted up to kSolutionLimit
    std::string problem;    // empty when the checker accepts the board, else the reason
    int piecesUsed = 0;     // by the solution with the fewest pieces
    int decoys = 0;         // pieces that solution leaves in their slots
    int colours = 0;        // distinct walker codes
    double difficulty = 0;  // see Difficulty()

    // Solutions counted before the count stops mattering to the measure.
    static constexpr int kSolutionLimit = 100;

    // "difficulty 31.4: 2 of 3 pieces, 1 decoy, 1 colour, 54 placements tried, 2 solutions"
    [[nodiscard]] std::string Describe() const;
};

// Solves `board` within the solver's budget and measures it.
[[nodiscard]] LevelAssessment AssessLevel(const LevelBoard& board);

// The measure: pieces the player must place weigh most, then decoys, colours and the search's
// work (placements tried, on a log scale); many ways to win make a level easier.
[[nodiscard]] double Difficulty(int piecesUsed, int decoys, int colours,
                                std::int64_t placementsTried, int solutions);

}  // namespace MorvanePuzzle
