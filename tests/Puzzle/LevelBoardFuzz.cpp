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

std::optional<LevelBoard> Read(std::string_view input, std::string& broken) {
    try {
        return ParseLevelBoard(input, "Fuzz.level");
    } catch (const LevelFormatError& error) {
        const std::string_view message = error.what();
        if (!message.starts_with("Fuzz.level:")) broken = Str("a refusal does not name the file: ", message);
        if (message.find('\n') != std::string_view::npos) broken = Str("a refusal spans lines: ", message);
        return std::nullopt;
    }
}

// About how many steps solving takes: every placement it may visit (each piece left in its slot
// or on a candidate), once per number of pieces it allows, and a walk per walker and goal at each.
double SolvingSteps(const LevelBoard& board, const BoardSolver& solver) {
    double steps = static_cast<double>(board.pieceMaps.size() + 2) * static_cast<double>(board.cells.size()) *
                   static_cast<double>(board.walkers.size()) * static_cast<double>(board.goals.size() + 1);
    for (std::size_t piece = 0; piece < board.pieceMaps.size(); ++piece) {
        steps *= static_cast<double>(solver.CandidateOrigins(static_cast<int>(piece)).size() + 1);
    }
    return steps;
}

}  // namespace

std::string FuzzLevelBoard(std::string_view input) {
    std::string broken;
    const std::optional<LevelBoard> board = Read(input, broken);
    if (!board) return broken;
    const int w = board->width, h = board->height;
    if (w < 1 || h < 1 || w > LevelBoard::kMaxBoardSide || h > LevelBoard::kMaxBoardSide) {
        return Str("a board of ", w, " x ", h, " cells was accepted");
    }
    if (board->cells.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return "the cells are not the board";
    if (board->walkers.empty() || board->walkers.size() > LevelBoard::kMaxWalkers ||
        board->goals.size() > LevelBoard::kMaxGoals) {
        return Str(board->walkers.size(), " walkers and ", board->goals.size(), " goals were accepted");
    }
    for (const auto* markers : {&board->walkers, &board->goals}) {
        for (const BoardMarker& marker : *markers) {
            if (board->At(marker.column, marker.row) != BoardCell::Island) return "a marker stands off an island cell";
        }
    }
    for (const BoardMarker& walker : board->walkers) {
        if (std::none_of(board->goals.begin(), board->goals.end(), [&](const BoardMarker& g) { return g.code == walker.code; })) {
            return Str("walker ", walker.code, " has no goal");
        }
    }
    if (board->pieceMaps.empty() || board->pieceMaps.size() > LevelBoard::kMaxPieces) return "the piece count is out of range";
    for (const std::string& map : board->pieceMaps) {
        const auto cells = PieceCellOffsets(map);
        if (cells.empty()) return "a piece without floor was accepted";
        for (const engine::IVec2& cell : cells) {
            if (cell.x < 0 || cell.y < 0 || cell.x >= LevelBoard::kMaxPieceSide || cell.y >= LevelBoard::kMaxPieceSide) {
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
    const BoardSolver solver(*board);
    const std::size_t pieces = board->pieceMaps.size();
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const auto cells = PieceCellOffsets(board->pieceMaps[piece]);
        for (const engine::IVec2& origin : solver.CandidateOrigins(static_cast<int>(piece))) {
            for (const engine::IVec2& cell : cells) {
                int column = 0, row = 0;
                if (!board->CellAtWorld(origin.x + cell.x, origin.y + cell.y, column, row) ||
                    board->At(column, row) != BoardCell::Area) {
                    return Str("piece ", piece, " has a candidate origin off the gap cells");
                }
            }
        }
    }
    // The search tries every placement; the fuzzer keeps to boards it finishes in milliseconds.
    if (SolvingSteps(*board, solver) > 2e7) return {};
    const std::optional<BoardSolution> solution = solver.Solve();
    if (!solution) return {};
    if (solution->placements.size() != pieces) return "a solution does not place every piece or leave it";
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const auto& origin = solution->placements[piece];
        const auto& candidates = solver.CandidateOrigins(static_cast<int>(piece));
        if (origin && std::find(candidates.begin(), candidates.end(), *origin) == candidates.end()) {
            return Str("piece ", piece, " is placed off its candidates");
        }
    }
    if (!solver.AllWalkersArrive(*solution)) return "a solution leaves a walker short of its goal";
    return {};
}

}  // namespace level_test
