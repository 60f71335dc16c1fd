#pragma once
// Finds where to drop a level's pieces so that every walker can walk to the goal of its code.
// It reasons on the board's grid (walkers walk over islands and placed piece cells, from cell to
// cell across shared edges); the level checker then replays the answer in the game itself.
//
// The search grows sets of placed pieces outwards from the walkers: a piece is only tried where
// it touches ground a walker can already reach, identical pieces are interchangeable, each set
// is visited once, and a set is dropped as soon as the pieces left cannot cover the gap cells
// still between some walker and its goal. Every search stops after a budget of placements tried
// and then says the level is too large to check (docs/LevelFormat.md, "Limits").
#include <cstdint>
#include <optional>
#include <vector>

#include "src/Puzzle/LevelBoard.h"

namespace MorvanePuzzle {

struct BoardSolution {
    // World position (x, z) of each piece's origin, or none for a piece left in its slot.
    std::vector<std::optional<engine::IVec2>> placements;
    [[nodiscard]] int placedCount() const;
};

enum class SolverVerdict {
    Solvable,               // some placement of pieces lets every walker arrive
    SolvableWithoutPieces,  // every walker arrives with no piece placed
    Unsolvable,             // no placement of the pieces does
    TooLargeToCheck,        // the search passed its budget before it could tell
};

// The verdict's words, as the checker and the editor show them ("solvable", "too large to check").
[[nodiscard]] const char* VerdictName(SolverVerdict verdict) noexcept;

struct SolverReport {
    SolverVerdict verdict = SolverVerdict::Unsolvable;
    // A solution with as few placed pieces as any (the first found), when solvable.
    std::optional<BoardSolution> solution;
    // Distinct solutions found in which every placed piece is needed (pieces of the same shape
    // are one and the same to a player), at most the limit asked for.
    int solutionCount = 0;
    // True when the search ran to its end: `solutionCount` is then every such solution.
    bool exhaustive = false;
    // Placements of a piece the search tried (the work it did; at most the budget).
    std::int64_t placementsTried = 0;
};

class BoardSolver {
public:
    // Placements one search may try before it gives up. Shipped levels need a few thousand.
    static constexpr std::int64_t kDefaultPlacementBudget = 200'000;

    explicit BoardSolver(const LevelBoard& board,
                         std::int64_t placementBudget = kDefaultPlacementBudget);

    // Every whole-number origin where all of the piece's cells rest on gap cells.
    [[nodiscard]] const std::vector<engine::IVec2>& CandidateOrigins(int piece) const {
        return _candidates.at(static_cast<std::size_t>(piece));
    }
    // True when every walker reaches the first goal of its code (in reading order, where the game
    // sends it) with the given pieces placed; false when a placed piece does not fit or overlaps
    // another.
    [[nodiscard]] bool AllWalkersArrive(const BoardSolution& solution) const;
    // Searches until `solutionLimit` solutions are found (at least one), the search ends, or the
    // budget runs out. Solutions come in order of the number of pieces they place.
    [[nodiscard]] SolverReport Solve(int solutionLimit = 1) const;

private:
    class Search;
    // Pieces of one shape, which are interchangeable.
    struct Shape {
        int cellCount = 0;
        std::vector<std::vector<int>>
            candidateCells;  // per candidate origin: the board cells it covers
        std::vector<std::vector<int>> candidatesAt;  // per board cell: the candidates covering it
    };

    // Whether every walker reaches its goal over the cells marked walkable (`seen`, `stamp` and
    // `queue` are the flood fill's reused scratch).
    [[nodiscard]] bool Arrive(const std::vector<char>& walkable, std::vector<int>& seen, int& stamp,
                              std::vector<int>& queue) const;

    const LevelBoard& _board;
    std::int64_t _budget;
    std::vector<std::vector<engine::IVec2>> _candidates;  // per piece: valid origins
    std::vector<int> _shapeOf;                            // per piece: its index in _shapes
    std::vector<Shape> _shapes;                           // distinct piece shapes
    struct Route {
        int code;
        int goal;                  // cell index of the first goal of the code
        std::vector<int> walkers;  // cell indices of the code's walkers
    };
    std::vector<Route> _routes;    // one per walker code
    std::vector<char> _coverable;  // per cell: some piece can rest a cell there
};

}  // namespace MorvanePuzzle
