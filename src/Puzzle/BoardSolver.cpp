#include "src/Puzzle/BoardSolver.h"

#include <algorithm>
#include <deque>

namespace MorvanePuzzle {

int BoardSolution::placedCount() const {
    return static_cast<int>(std::count_if(placements.begin(), placements.end(),
                                          [](const auto& p) { return p.has_value(); }));
}

BoardSolver::BoardSolver(const LevelBoard& board) : _board(board) {
    for (const std::string& map : board.pieceMaps) {
        _cells.push_back(PieceCellOffsets(map));
        std::vector<engine::IVec2> origins;
        // Any origin that puts a cell on the board lies within these bounds.
        const int minX = board.CellWorldX(0) - 8, maxX = board.CellWorldX(board.width - 1) + 1;
        const int minZ = board.CellWorldZ(board.height - 1) - 8, maxZ = board.CellWorldZ(0) + 1;
        for (int z = minZ; z <= maxZ; ++z) {
            for (int x = minX; x <= maxX; ++x) {
                bool fits = true;
                for (const engine::IVec2& cell : _cells.back()) {
                    int column, row;
                    fits = board.CellAtWorld(x + cell.x, z + cell.y, column, row) &&
                           board.At(column, row) == BoardCell::Area;
                    if (!fits) break;
                }
                if (fits) origins.push_back({x, z});
            }
        }
        _candidates.push_back(std::move(origins));
    }
}

bool BoardSolver::Connected(const std::vector<char>& walkable) const {
    const int w = _board.width, h = _board.height;
    for (const BoardMarker& walker : _board.walkers) {
        std::vector<char> seen(walkable.size(), 0);
        std::deque<int> open{walker.row * w + walker.column};
        seen[static_cast<std::size_t>(open.front())] = 1;
        bool arrived = false;
        while (!open.empty() && !arrived) {
            const int at = open.front();
            open.pop_front();
            const int c = at % w, r = at / w;
            for (const BoardMarker& goal : _board.goals) {
                if (goal.code == walker.code && goal.column == c && goal.row == r) arrived = true;
            }
            const int next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int index = n[1] * w + n[0];
                if (!walkable[static_cast<std::size_t>(index)] || seen[static_cast<std::size_t>(index)]) continue;
                seen[static_cast<std::size_t>(index)] = 1;
                open.push_back(index);
            }
        }
        if (!arrived) return false;
    }
    return true;
}

bool BoardSolver::AllWalkersArrive(const BoardSolution& solution) const {
    std::vector<char> walkable(_board.cells.size(), 0);
    for (std::size_t i = 0; i < walkable.size(); ++i) walkable[i] = _board.cells[i] == BoardCell::Island;
    for (std::size_t piece = 0; piece < solution.placements.size(); ++piece) {
        if (!solution.placements[piece]) continue;
        for (const engine::IVec2& cell : _cells.at(piece)) {
            int column, row;
            const engine::IVec2 origin = *solution.placements[piece];
            if (!_board.CellAtWorld(origin.x + cell.x, origin.y + cell.y, column, row)) return false;
            char& slot = walkable[static_cast<std::size_t>(row * _board.width + column)];
            if (_board.At(column, row) != BoardCell::Area || slot) return false;  // no fit, or overlap
            slot = 1;
        }
    }
    return Connected(walkable);
}

bool BoardSolver::Search(std::size_t piece, std::vector<char>& covered, BoardSolution& current, int maxPlaced,
                         int& found, int limit, std::optional<BoardSolution>* best) const {
    if (piece == _cells.size()) {
        if (!AllWalkersArrive(current)) return false;
        ++found;
        if (best && !*best) *best = current;
        return found >= limit;
    }
    // Leaving the piece in its slot first keeps solutions small.
    current.placements[piece].reset();
    if (Search(piece + 1, covered, current, maxPlaced, found, limit, best)) return true;
    if (current.placedCount() >= maxPlaced) return false;
    for (const engine::IVec2& origin : _candidates[piece]) {
        std::vector<int> marked;
        bool free = true;
        for (const engine::IVec2& cell : _cells[piece]) {
            int column, row;
            (void)_board.CellAtWorld(origin.x + cell.x, origin.y + cell.y, column, row);  // candidates lie on the board
            const int index = row * _board.width + column;
            if (covered[static_cast<std::size_t>(index)]) {
                free = false;
                break;
            }
            marked.push_back(index);
        }
        if (!free) continue;
        for (int index : marked) covered[static_cast<std::size_t>(index)] = 1;
        current.placements[piece] = origin;
        const bool stop = Search(piece + 1, covered, current, maxPlaced, found, limit, best);
        for (int index : marked) covered[static_cast<std::size_t>(index)] = 0;
        current.placements[piece].reset();
        if (stop) return true;
    }
    return false;
}

std::optional<BoardSolution> BoardSolver::Solve() const {
    for (int maxPlaced = 0; maxPlaced <= static_cast<int>(_cells.size()); ++maxPlaced) {
        std::vector<char> covered(_board.cells.size(), 0);
        BoardSolution current{std::vector<std::optional<engine::IVec2>>(_cells.size())};
        std::optional<BoardSolution> best;
        int found = 0;
        Search(0, covered, current, maxPlaced, found, 1, &best);
        if (best) return best;
    }
    return std::nullopt;
}

int BoardSolver::CountSolutions(int limit) const {
    std::vector<char> covered(_board.cells.size(), 0);
    BoardSolution current{std::vector<std::optional<engine::IVec2>>(_cells.size())};
    int found = 0;
    Search(0, covered, current, static_cast<int>(_cells.size()), found, limit, nullptr);
    return found;
}

}  // namespace MorvanePuzzle
