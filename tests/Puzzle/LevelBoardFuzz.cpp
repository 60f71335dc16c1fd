/*
 * Checks the level reader and the board solver against rules that must hold for whatever bytes
 * come in, and reports the first broken one as text. Both entry points parse through the same
 * helper, where a well-formed refusal counts as a pass. The solver check then tests candidates,
 * report and solution in turn, and on small boards compares the result with a plain exhaustive
 * search. Later checks rely on earlier ones having returned on failure.
 */
#include "tests/Puzzle/LevelBoardFuzz.h"

#include <algorithm>
#include <optional>

#include "engine/core/Log.h"
#include "src/Puzzle/BoardSolver.h"
#include "src/Puzzle/LevelBoard.h"

namespace level_test {
namespace {

using namespace MorvanePuzzle;
using engine::Str;

// Returns the board, or nothing when the reader refuses the input. `broken` is written only if the
// refusal itself is malformed, so callers can return it unchanged. Exceptions of other types are
// not caught and end the run.
std::optional<LevelBoard> Read(std::string_view input, std::string& broken) {
    try {
        return ParseLevelBoard(input, "Fuzz.level");
    } catch (const LevelFormatError& error) {
        const std::string_view message = error.what();
        if (!message.starts_with("Fuzz.level:"))
            broken = Str("a refusal does not name the file: ", message);
        if (message.find('\n') != std::string_view::npos)
            broken = Str("a refusal spans lines: ", message);
        return std::nullopt;
    }
}

// Enough for the boards a fuzzer makes to be searched through in milliseconds; a search past it
// says the level is too large to check.
constexpr std::int64_t kPlacementBudget = 2'000;
// Boards with at most this many ways to leave or place the pieces are also tried every way.
constexpr double kEveryWayUpTo = 4096;

// The fewest pieces any placement needs to let every walker arrive, trying every placement
// (each piece left in its slot or on one of its candidates); none when no placement does.
std::optional<int> FewestPiecesByTryingEveryWay(const BoardSolver& solver, std::size_t pieces) {
    // Parentheses make this a vector of `pieces` empty slots, one for each piece, which the
    // recursion below fills in place.
    BoardSolution current{std::vector<std::optional<engine::IVec2>>(pieces)};
    std::optional<int> fewest;
    // Depth-first over the pieces, with the lambda passed to itself so that it can recurse. On a
    // board with one piece and one candidate it tests two placements: the piece left out, then the
    // piece on its candidate.
    const auto visit = [&](const auto& self, std::size_t piece) -> void {
        if (piece == pieces) {
            // Placements are not filtered on the way down, so AllWalkersArrive alone decides
            // whether a combination counts.
            if (solver.AllWalkersArrive(current) && (!fewest || current.placedCount() < *fewest)) {
                fewest = current.placedCount();
            }
            return;
        }
        current.placements[piece].reset();
        self(self, piece + 1);
        for (const engine::IVec2& origin : solver.CandidateOrigins(static_cast<int>(piece))) {
            current.placements[piece] = origin;
            self(self, piece + 1);
        }
        current.placements[piece].reset();
    };
    visit(visit, 0);
    return fewest;
}

}  // namespace

std::string FuzzLevelBoard(std::string_view input) {
    std::string broken;
    const std::optional<LevelBoard> board = Read(input, broken);
    if (!board) return broken;
    const int w = board->width, h = board->height;
    // Both sides are checked before their product and before any cell lookup is used.
    if (w < 1 || h < 1 || w > LevelBoard::kMaxBoardSide || h > LevelBoard::kMaxBoardSide) {
        return Str("a board of ", w, " x ", h, " cells was accepted");
    }
    if (board->cells.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return "the cells are not the board";
    if (board->walkers.empty() || board->walkers.size() > LevelBoard::kMaxWalkers ||
        board->goals.size() > LevelBoard::kMaxGoals) {
        return Str(board->walkers.size(), " walkers and ", board->goals.size(),
                   " goals were accepted");
    }
    // The list holds pointers, so neither marker vector is copied. At gives Void past the board's
    // edge, so a marker outside the board fails here too.
    for (const auto* markers : {&board->walkers, &board->goals}) {
        for (const BoardMarker& marker : *markers) {
            if (board->At(marker.column, marker.row) != BoardCell::Island)
                return "a marker stands off an island cell";
        }
    }
    // Several goals may share a code; one match is enough. As there is at least one walker by now,
    // this also rules out a board without goals, which the count check above lets through.
    for (const BoardMarker& walker : board->walkers) {
        if (std::none_of(board->goals.begin(), board->goals.end(),
                         [&](const BoardMarker& g) { return g.code == walker.code; })) {
            return Str("walker ", walker.code, " has no goal");
        }
    }
    if (board->pieceMaps.empty() || board->pieceMaps.size() > LevelBoard::kMaxPieces)
        return "the piece count is out of range";
    for (const std::string& map : board->pieceMaps) {
        const auto cells = PieceCellOffsets(map);
        if (cells.empty()) return "a piece without floor was accepted";
        for (const engine::IVec2& cell : cells) {
            // Offsets start at 0, so a side limit of 8 allows 0 to 7.
            if (cell.x < 0 || cell.y < 0 || cell.x >= LevelBoard::kMaxPieceSide ||
                cell.y >= LevelBoard::kMaxPieceSide) {
                return "a piece cell lies outside the piece's limits";
            }
        }
    }
    return {};
}

std::string FuzzBoardSolver(std::string_view input) {
    std::string broken;
    const std::optional<LevelBoard> board = Read(input, broken);
    if (!board) return broken;
    const BoardSolver solver(*board, kPlacementBudget);
    const std::size_t pieces = board->pieceMaps.size();
    // A double, because the product can outgrow a 64-bit integer: six pieces with 4000 candidates
    // each give about 4e21 ways. It is only compared with a threshold, so rounding does no harm.
    double ways = 1;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const auto cells = PieceCellOffsets(board->pieceMaps[piece]);
        const auto& candidates = solver.CandidateOrigins(static_cast<int>(piece));
        // The extra one is the choice of leaving the piece in its slot. Pieces with 2 and 3
        // candidates give 3 * 4 = 12 ways.
        ways *= static_cast<double>(candidates.size() + 1);
        for (const engine::IVec2& origin : candidates) {
            for (const engine::IVec2& cell : cells) {
                int column = 0, row = 0;
                // The y of an offset runs along world z. With column 0 at x = -3, a two-cell bar
                // at origin x = -1 covers columns 2 and 3. `column` and `row` are read only once
                // CellAtWorld has succeeded.
                if (!board->CellAtWorld(origin.x + cell.x, origin.y + cell.y, column, row) ||
                    board->At(column, row) != BoardCell::Area) {
                    return Str("piece ", piece, " has a candidate origin off the gap cells");
                }
            }
        }
    }
    constexpr int kLimit = 3;
    const SolverReport report = solver.Solve(kLimit);
    if (report.placementsTried > kPlacementBudget)
        return Str("the search tried ", report.placementsTried, " placements");
    if (report.solutionCount < 0 || report.solutionCount > kLimit)
        return Str(report.solutionCount, " solutions counted");
    const bool solvable = report.verdict == SolverVerdict::Solvable ||
                          report.verdict == SolverVerdict::SolvableWithoutPieces;
    // Verdict, stored solution and count must tell the same story. The dereferences of the
    // solution further down depend on this.
    if (solvable != report.solution.has_value() || solvable != (report.solutionCount > 0)) {
        return Str("the verdict '", VerdictName(report.verdict),
                   "' disagrees with the solutions found");
    }
    // One solution proves a level solvable, but only a finished search proves that there is none.
    // A solvable verdict may therefore come with either value of `exhaustive`.
    if (report.verdict == SolverVerdict::Unsolvable && !report.exhaustive)
        return "unsolvable, but the search did not end";
    if (report.verdict == SolverVerdict::TooLargeToCheck && report.exhaustive)
        return "too large to check, but the search ended";
    if (report.solution) {
        const BoardSolution& solution = *report.solution;
        if (solution.placements.size() != pieces)
            return "a solution does not place every piece or leave it";
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            const auto& origin = solution.placements[piece];
            const auto& candidates = solver.CandidateOrigins(static_cast<int>(piece));
            // A piece without an origin was left in its slot and has nothing to check.
            if (origin &&
                std::find(candidates.begin(), candidates.end(), *origin) == candidates.end()) {
                return Str("piece ", piece, " is placed off its candidates");
            }
        }
        if (!solver.AllWalkersArrive(solution))
            return "a solution leaves a walker short of its goal";
        // Compared both ways: no pieces placed under a plain solvable verdict is as wrong as
        // pieces placed under the other one.
        if ((report.verdict == SolverVerdict::SolvableWithoutPieces) !=
            (solution.placedCount() == 0)) {
            return Str("'", VerdictName(report.verdict), "' with ", solution.placedCount(),
                       " pieces placed");
        }
    }
    // The search prunes; trying every way must agree with it wherever it came to an answer.
    if (ways > kEveryWayUpTo || report.verdict == SolverVerdict::TooLargeToCheck) return {};
    const std::optional<int> fewest = FewestPiecesByTryingEveryWay(solver, pieces);
    // An answer on one side only means that the search missed a solution or claimed one that does
    // not exist.
    if (fewest.has_value() != solvable) {
        return Str("the search says '", VerdictName(report.verdict), "', trying every way ",
                   fewest ? "solves it" : "does not");
    }
    // The solution is present here: `fewest` implies `solvable` by the check above, and that
    // implies a stored solution.
    if (fewest && report.solution->placedCount() != *fewest) {
        return Str("the search's solution places ", report.solution->placedCount(), " pieces, ",
                   *fewest, " are enough");
    }
    return {};
}

}  // namespace level_test
