/*
 * Decides whether a level's pieces can be dropped on its grid so that the walkers reach their
 * goals, and finds such placements. The constructor turns the board into lookup tables: candidate
 * places per piece, cells covered per shape, and routes from walkers to goals. Solve hands those
 * tables to a fresh Search, which runs layer by layer; Expand makes the sets of the next layer,
 * GapCellsStillNeeded judges them and EveryPieceNeeded filters the solutions. These steps share
 * _walkable, so MarkWalkable must run for a set before its ground is measured.
 */
#include "src/Puzzle/BoardSolver.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <unordered_set>

namespace MorvanePuzzle {
namespace {

// Cell indices of the four neighbours of `at` on a `width` x `height` grid, -1 past an edge.
std::array<int, 4> Neighbours(int at, int width, int height) {
    // Cells are numbered row by row. On a 4 x 3 grid cell 7 is column 3, row 1, and gives {-1, 6,
    // 11, 3}: without the column test its right neighbour would be cell 8, the start of the next
    // row.
    const int c = at % width, r = at / width;
    return {c + 1 < width ? at + 1 : -1, c > 0 ? at - 1 : -1, r + 1 < height ? at + width : -1,
            r > 0 ? at - width : -1};
}

// Marks in `seen` (set to `stamp`) every cell reachable from `starts` over `walkable` cells.
void Flood(const std::vector<int>& starts, const std::vector<char>& walkable, int width, int height,
           std::vector<int>& seen, int stamp, std::vector<int>& queue) {
    // Start cells are marked without asking whether they are walkable. On return the queue holds
    // each reached cell once, which Expand reads as its result.
    queue.clear();
    for (int start : starts) {
        if (seen[static_cast<std::size_t>(start)] == stamp) continue;
        seen[static_cast<std::size_t>(start)] = stamp;
        queue.push_back(start);
    }
    // The queue grows during the loop, so it is walked by index; push_back may move its storage
    // and would invalidate an iterator.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        for (int n : Neighbours(queue[next], width, height)) {
            if (n < 0 || !walkable[static_cast<std::size_t>(n)] ||
                seen[static_cast<std::size_t>(n)] == stamp)
                continue;
            seen[static_cast<std::size_t>(n)] = stamp;
            queue.push_back(n);
        }
    }
}

struct KeyHash {
    std::size_t operator()(const std::vector<int>& key) const noexcept {
        constexpr std::size_t kOffset = 1469598103934665603u, kPrime = 1099511628211u;
        std::size_t hash = kOffset;
        // The + 1 turns the -1 of an unplaced piece into 0. Slots are mixed in order, so the same
        // candidate in another slot normally hashes differently; _visited still compares whole
        // keys when hashes collide.
        for (int v : key) hash = (hash ^ static_cast<std::size_t>(v + 1)) * kPrime;
        return hash;
    }
};

}  // namespace

const char* VerdictName(SolverVerdict verdict) noexcept {
    switch (verdict) {
        case SolverVerdict::Solvable:
            return "solvable";
        case SolverVerdict::SolvableWithoutPieces:
            return "solvable without pieces";
        case SolverVerdict::Unsolvable:
            return "unsolvable";
        case SolverVerdict::TooLargeToCheck:
            return "too large to check";
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer.
    return "unknown";
}

int BoardSolution::placedCount() const {
    return static_cast<int>(std::count_if(placements.begin(), placements.end(),
                                          [](const auto& p) { return p.has_value(); }));
}

// Keeps a reference to the board, which must outlive the solver and stay unchanged, since the
// tables below are computed once. One candidate index k serves both _candidates[piece][k] and
// candidateCells[k] of the piece's shape, so both lists must be filled in the same scan order.
BoardSolver::BoardSolver(const LevelBoard& board, std::int64_t placementBudget)
    : _board(board), _budget(placementBudget), _coverable(board.cells.size(), 0) {
    const std::size_t cellCount = board.cells.size();
    std::vector<std::vector<engine::IVec2>> shapeOffsets;
    for (const std::string& map : board.pieceMaps) {
        const std::vector<engine::IVec2> offsets = PieceCellOffsets(map);
        std::vector<engine::IVec2> origins;
        std::vector<std::vector<int>> covered;
        // Any origin that puts a cell on the board lies within these bounds.
        const int minX = board.CellWorldX(0) - LevelBoard::kMaxPieceSide,
                  maxX = board.CellWorldX(board.width - 1) + 1;
        // The last row gives the lower bound and row 0 the upper one, the reverse of the columns.
        const int minZ = board.CellWorldZ(board.height - 1) - LevelBoard::kMaxPieceSide,
                  maxZ = board.CellWorldZ(0) + 1;
        for (int z = minZ; z <= maxZ; ++z) {
            for (int x = minX; x <= maxX; ++x) {
                std::vector<int> cells;
                for (const engine::IVec2& cell : offsets) {
                    int column, row;
                    if (!board.CellAtWorld(x + cell.x, z + cell.y, column, row) ||
                        board.At(column, row) != BoardCell::Area)
                        break;
                    cells.push_back(row * board.width + column);
                }
                // The loop above breaks at the first cell that is off the board or not a gap cell,
                // so a shorter list means the piece does not fit here.
                if (cells.size() != offsets.size()) continue;
                origins.push_back({x, z});
                covered.push_back(std::move(cells));
            }
        }
        _candidates.push_back(std::move(origins));
        const auto same = std::find(shapeOffsets.begin(), shapeOffsets.end(), offsets);
        // For a shape not met before, `same` is the end, so the index equals the current number of
        // shapes: with two known shapes it is 2, the place the new one takes in _shapes below.
        _shapeOf.push_back(static_cast<int>(same - shapeOffsets.begin()));
        // A repeated shape went through the same scan and got the same candidates in the same
        // order, so its covered cells are dropped and the first piece's table is shared.
        if (same != shapeOffsets.end()) continue;
        shapeOffsets.push_back(offsets);
        Shape shape{.cellCount = static_cast<int>(offsets.size()),
                    .candidateCells = std::move(covered),
                    .candidatesAt = std::vector<std::vector<int>>(cellCount)};
        // Inverts the table: if candidate 5 covers cells 12 and 13, then 5 is listed under both.
        // Expand can then look up the places that cover a given cell instead of testing every
        // origin.
        for (std::size_t k = 0; k < shape.candidateCells.size(); ++k) {
            for (int cell : shape.candidateCells[k]) {
                shape.candidatesAt[static_cast<std::size_t>(cell)].push_back(static_cast<int>(k));
                _coverable[static_cast<std::size_t>(cell)] = 1;
            }
        }
        _shapes.push_back(std::move(shape));
    }
    for (const BoardMarker& walker : board.walkers) {
        auto route = std::find_if(_routes.begin(), _routes.end(),
                                  [&](const Route& r) { return r.code == walker.code; });
        if (route == _routes.end()) {
            // The parser makes sure every walker's code has a goal; the first in reading order is
            // the one.
            const auto goal =
                std::find_if(board.goals.begin(), board.goals.end(),
                             [&](const BoardMarker& g) { return g.code == walker.code; });
            if (goal == board.goals.end()) continue;
            // insert returns an iterator to the new element, which is needed because growing
            // _routes may invalidate the old one.
            route = _routes.insert(_routes.end(),
                                   Route{walker.code, goal->row * board.width + goal->column, {}});
        }
        route->walkers.push_back(walker.row * board.width + walker.column);
    }
}

bool BoardSolver::Arrive(const std::vector<char>& walkable, std::vector<int>& seen, int& stamp,
                         std::vector<int>& queue) const {
    for (const Route& route : _routes) {
        // One flood from the goal answers for all walkers of the route, because steps between
        // cells work in both directions. The fresh stamp keeps cells reached for the previous
        // route from counting for this one.
        Flood({route.goal}, walkable, _board.width, _board.height, seen, ++stamp, queue);
        for (int walker : route.walkers) {
            if (seen[static_cast<std::size_t>(walker)] != stamp) return false;
        }
    }
    return true;
}

bool BoardSolver::AllWalkersArrive(const BoardSolution& solution) const {
    std::vector<char> walkable(_board.cells.size(), 0);
    // Only islands start as walkable, so a gap cell found walkable later on must already be
    // covered by a piece.
    for (std::size_t i = 0; i < walkable.size(); ++i)
        walkable[i] = _board.cells[i] == BoardCell::Island;
    // Stops at the shorter list: pieces beyond the end of `placements` count as left in their
    // slots, and surplus entries are ignored.
    for (std::size_t piece = 0; piece < solution.placements.size() && piece < _candidates.size();
         ++piece) {
        if (!solution.placements[piece]) continue;
        // The y of this vector holds world z.
        const engine::IVec2 origin = *solution.placements[piece];
        for (const engine::IVec2& cell : PieceCellOffsets(_board.pieceMaps[piece])) {
            int column, row;
            if (!_board.CellAtWorld(origin.x + cell.x, origin.y + cell.y, column, row))
                return false;
            char& slot = walkable[static_cast<std::size_t>(row * _board.width + column)];
            if (_board.At(column, row) != BoardCell::Area || slot)
                return false;  // no fit, or overlap
            slot = 1;
        }
    }
    std::vector<int> seen(walkable.size(), 0), queue;
    // Arrive raises the stamp before each flood, so the first one uses 1 and cannot match the
    // zeros in `seen`.
    int stamp = 0;
    return Arrive(walkable, seen, stamp, queue);
}

// One breadth-first search over sets of placed pieces, one layer per number of pieces placed.
// A set is a candidate index (or -1) per piece; among pieces of one shape the placed ones are
// always the first, holding their candidates in increasing order, so each set has one key.
class BoardSolver::Search {
public:
    // Sizes the scratch tables once, so that the many floods and measurements need not allocate or
    // clear them. A limit below 1 is raised to 1. The stamp tables start at 0 and their counters
    // are raised before use, so nothing counts as marked at first.
    Search(const BoardSolver& solver, int solutionLimit)
        : _solver(solver),
          _board(solver._board),
          _limit(std::max(1, solutionLimit)),
          _island(_board.cells.size(), 0),
          _walkable(_board.cells.size(), 0),
          _seen(_board.cells.size(), 0),
          _stampOfCell(_board.cells.size(), 0),
          _distance(_board.cells.size(), INT_MAX),
          _distanceStamp(_board.cells.size(), 0),
          _routeOfWalker(_board.cells.size(), -1) {
        for (int at = 0; at < static_cast<int>(_board.cells.size()); ++at)
            _neighbours.push_back(Neighbours(at, _board.width, _board.height));
        for (std::size_t i = 0; i < _island.size(); ++i)
            _island[i] = _board.cells[i] == BoardCell::Island;
        for (const BoardMarker& walker : _board.walkers)
            _walkerCells.push_back(walker.row * _board.width + walker.column);
        for (std::size_t r = 0; r < solver._routes.size(); ++r) {
            for (int walker : solver._routes[r].walkers)
                _routeOfWalker[static_cast<std::size_t>(walker)] = static_cast<int>(r);
        }
        for (const Shape& shape : solver._shapes)
            _stampOfCandidate.emplace_back(shape.candidateCells.size(), 0);
    }

    SolverReport Run() {
        const std::vector<int> empty(_solver._candidates.size(), -1);
        MarkWalkable(empty);
        // The cap is the cell count of all pieces together: a result above it means that even the
        // whole supply cannot bridge the gaps.
        const int needed = GapCellsStillNeeded(CellsLeft(empty));
        if (needed == 0) {
            _report.verdict = SolverVerdict::SolvableWithoutPieces;
            _report.solution = ToSolution(empty);
            _report.solutionCount = 1;
            _report.exhaustive = true;
            return _report;
        }
        std::vector<std::vector<int>> layer;
        // Otherwise the loop has nothing to expand, and the verdict is Unsolvable with an
        // exhaustive search and no placement tried.
        if (needed <= CellsLeft(empty)) layer.push_back(empty);
        _visited.insert(empty);
        bool stopped = false;
        // Each layer is finished before the next begins, so solutions come in order of piece count
        // and the first one stored uses the fewest.
        while (!layer.empty() && !stopped) {
            std::vector<std::vector<int>> next;
            for (const std::vector<int>& set : layer) {
                if (!Expand(set, next)) {
                    stopped = true;
                    break;
                }
            }
            layer = std::move(next);
        }
        _report.exhaustive = !stopped;
        if (_report.solution) {
            _report.verdict = SolverVerdict::Solvable;
        } else {
            // Expand stops the search either at the solution limit, when a solution exists, or at
            // the budget. Without a solution, a stop therefore means the budget ran out; if one
            // was found first, the verdict stays Solvable and only `exhaustive` is false.
            _report.verdict =
                _overBudget ? SolverVerdict::TooLargeToCheck : SolverVerdict::Unsolvable;
        }
        return _report;
    }

private:
    void MarkWalkable(const std::vector<int>& set) {
        // Starts again from the islands, so the previous set leaves no trace. The result stays in
        // _walkable until the next call, and Arrives overwrites it too.
        _walkable = _island;
        for (std::size_t piece = 0; piece < set.size(); ++piece) {
            if (set[piece] < 0) continue;
            const Shape& shape = _solver._shapes[static_cast<std::size_t>(_solver._shapeOf[piece])];
            for (int cell : shape.candidateCells[static_cast<std::size_t>(set[piece])]) {
                _walkable[static_cast<std::size_t>(cell)] = 1;
            }
        }
    }

    bool Arrives(const std::vector<int>& set) {
        MarkWalkable(set);
        return _solver.Arrive(_walkable, _seen, _stamp, _queue);
    }

    // The upper bound on gap cells the unplaced pieces can still cover: for pieces of 3, 4 and 4
    // cells with the first one placed it is 8.
    int CellsLeft(const std::vector<int>& set) const {
        int cells = 0;
        for (std::size_t piece = 0; piece < set.size(); ++piece) {
            if (set[piece] < 0)
                cells +=
                    _solver._shapes[static_cast<std::size_t>(_solver._shapeOf[piece])].cellCount;
        }
        return cells;
    }

    // The most gap cells (not yet covered, but coverable) some walker must still cross to its goal,
    // with the walkable cells marked; any value above `cap` once it is clear the answer passes it.
    // A search outwards from each goal, ring by ring of gap cells crossed.
    int GapCellsStillNeeded(int cap) {
        // Takes the maximum over walkers, not the sum, because walkers may share a bridge: needs
        // of 3 and 5 give 5. The result is thus a lower bound, and dropping a set that exceeds its
        // supply loses no solution. Zero means that all walkers arrive.
        int needed = 0;
        for (std::size_t r = 0; r < _solver._routes.size(); ++r) {
            const Route& route = _solver._routes[r];
            ++_distanceRound;  // every cell's distance is unknown again
            const auto distance = [this](std::size_t i) {
                return _distanceStamp[i] == _distanceRound ? _distance[i] : INT_MAX;
            };
            const auto setDistance = [this](std::size_t i, int value) {
                _distanceStamp[i] = _distanceRound;
                _distance[i] = value;
            };
            _ring.assign(1, route.goal);
            setDistance(static_cast<std::size_t>(route.goal), 0);
            std::size_t unreached = route.walkers.size();
            for (int crossed = 0; !_ring.empty() && unreached > 0; ++crossed) {
                // Rings come in rising order of cost, so a walker still missing here needs more
                // than `cap` cells and the exact number no longer matters.
                if (crossed > cap) return cap + 1;
                _nextRing.clear();
                for (std::size_t next = 0; next < _ring.size() && unreached > 0; ++next) {
                    const int at = _ring[next];
                    if (distance(static_cast<std::size_t>(at)) < crossed)
                        continue;  // reached more cheaply since
                    if (_routeOfWalker[static_cast<std::size_t>(at)] == static_cast<int>(r)) {
                        --unreached;
                        needed = std::max(needed, crossed);
                    }
                    for (int n : _neighbours[static_cast<std::size_t>(at)]) {
                        if (n < 0) continue;
                        const auto i = static_cast<std::size_t>(n);
                        // Walkable ground costs nothing, so the cell joins the ring being scanned,
                        // while a gap cell costs one and waits for the next ring. From a goal
                        // through one island cell and two gap cells to a walker, the distances are
                        // 0, 0, 1, 2 and 2.
                        if (_walkable[i]) {
                            if (distance(i) <= crossed) continue;
                            setDistance(i, crossed);
                            _ring.push_back(n);
                        } else if (_solver._coverable[i] && distance(i) > crossed + 1) {
                            setDistance(i, crossed + 1);
                            _nextRing.push_back(n);
                        }
                    }
                }
                std::swap(_ring, _nextRing);
            }
            // The rings ran dry: no chain of walkable or coverable cells links this walker to its
            // goal, whatever pieces are left.
            if (unreached > 0) return cap + 1;
        }
        return needed;
    }

    // Tries every piece in every place that touches ground the walkers reach; the sets that are
    // not yet solutions go to `next` while their pieces left can still make one. False once the
    // search must stop (enough solutions, or the budget spent).
    bool Expand(const std::vector<int>& set, std::vector<std::vector<int>>& next) {
        MarkWalkable(set);
        // The walkers' ground, and the gap cells beside it: every new piece must cover one.
        Flood(_walkerCells, _walkable, _board.width, _board.height, _seen, ++_stamp, _queue);
        const std::vector<int> reached = _queue;
        std::vector<int> frontier;
        // A new stamp empties the marks, so a gap cell beside several reached cells enters the
        // frontier once.
        ++_cellStamp;
        for (int at : reached) {
            for (int n : Neighbours(at, _board.width, _board.height)) {
                // For a neighbour of -1 this index is meaningless; the n < 0 test must stay first
                // in the condition below.
                const auto i = static_cast<std::size_t>(n);
                if (n < 0 || _walkable[i] || !_solver._coverable[i] ||
                    _stampOfCell[i] == _cellStamp)
                    continue;
                _stampOfCell[i] = _cellStamp;
                frontier.push_back(n);
            }
        }
        // A copy is needed because MarkWalkable and EveryPieceNeeded overwrite _walkable for each
        // child, while the overlap test must keep seeing the parent set.
        const std::vector<char> walkable = _walkable;
        for (std::size_t s = 0; s < _solver._shapes.size(); ++s) {
            // The first piece of this shape still in its slot, if any.
            int piece = -1;
            for (std::size_t p = 0; p < set.size() && piece < 0; ++p) {
                if (static_cast<std::size_t>(_solver._shapeOf[p]) == s && set[p] < 0)
                    piece = static_cast<int>(p);
            }
            if (piece < 0) continue;
            const Shape& shape = _solver._shapes[s];
            std::vector<int>& tried = _stampOfCandidate[s];
            // A place covering two frontier cells is listed under both; the mark lets it be tried
            // once. The counter is shared by all shapes and calls and only grows, so older marks
            // cannot match.
            ++_candidateStamp;
            for (int cell : frontier) {
                for (int k : shape.candidatesAt[static_cast<std::size_t>(cell)]) {
                    if (tried[static_cast<std::size_t>(k)] == _candidateStamp) continue;
                    tried[static_cast<std::size_t>(k)] = _candidateStamp;
                    const auto& cells = shape.candidateCells[static_cast<std::size_t>(k)];
                    // Candidates cover gap cells only, so a walkable cell among them belongs to a
                    // placed piece, not to an island.
                    if (std::any_of(cells.begin(), cells.end(), [&](int c) {
                            return walkable[static_cast<std::size_t>(c)] != 0;
                        })) {
                        continue;  // overlaps a placed piece
                    }
                    // Tested before the count is raised, so placementsTried cannot pass the
                    // budget. Overlapping places cost nothing, but a set that turns out to be
                    // visited already has used up one try.
                    if (_report.placementsTried == _solver._budget) {
                        _overBudget = true;
                        return false;
                    }
                    ++_report.placementsTried;
                    std::vector<int> child = set;
                    child[static_cast<std::size_t>(piece)] = k;
                    Canonicalise(child, s);
                    // The same set is reached by placing its pieces in different orders; only the
                    // first arrival goes on. The insert stores a copy, so `child` may still be
                    // moved below.
                    if (!_visited.insert(child).second) continue;
                    MarkWalkable(child);
                    const int needed = GapCellsStillNeeded(CellsLeft(child));
                    // A set that solves the board is not expanded: any set built on it would hold
                    // a piece it can do without. An unsolved one survives only if the supply
                    // suffices, so a need of 5 with 4 cells left is dropped.
                    if (needed > 0) {
                        if (needed <= CellsLeft(child)) next.push_back(std::move(child));
                    } else if (EveryPieceNeeded(child)) {
                        if (!_report.solution) _report.solution = ToSolution(child);
                        // Reaching the limit ends the whole search, even if sets in this layer are
                        // still waiting.
                        if (++_report.solutionCount >= _limit) return false;
                    }
                }
            }
        }
        return true;
    }

    // Sorts the candidates of the placed pieces of shape `s` (the first ones of that shape).
    void Canonicalise(std::vector<int>& set, std::size_t s) const {
        // With shapes {0, 1, 0}, placing candidate 2 into {4, -1, -1} gives {4, -1, 2}, which
        // becomes {2, -1, 4}. Placing 2 first and 4 second ends in the same key, so _visited
        // recognises the set.
        std::vector<int> held;
        for (std::size_t p = 0; p < set.size(); ++p) {
            if (static_cast<std::size_t>(_solver._shapeOf[p]) == s && set[p] >= 0)
                held.push_back(set[p]);
        }
        std::sort(held.begin(), held.end());
        std::size_t i = 0;
        for (std::size_t p = 0; p < set.size() && i < held.size(); ++p) {
            if (static_cast<std::size_t>(_solver._shapeOf[p]) == s && set[p] >= 0)
                set[p] = held[i++];
        }
    }

    // Removing one piece at a time is enough, since taking away more never opens new ground. The
    // reduced set may break the key order, which is harmless because it is not put into _visited.
    bool EveryPieceNeeded(const std::vector<int>& set) {
        for (std::size_t p = 0; p < set.size(); ++p) {
            if (set[p] < 0) continue;
            std::vector<int> without = set;
            without[p] = -1;
            if (Arrives(without)) return false;
        }
        return true;
    }

    BoardSolution ToSolution(const std::vector<int>& set) const {
        BoardSolution solution{std::vector<std::optional<engine::IVec2>>(set.size())};
        for (std::size_t p = 0; p < set.size(); ++p) {
            // Uses the piece's own origin list with the shape's candidate index, which match by
            // construction. Unplaced pieces keep an empty optional.
            if (set[p] >= 0)
                solution.placements[p] = _solver._candidates[p][static_cast<std::size_t>(set[p])];
        }
        return solution;
    }

    const BoardSolver& _solver;
    const LevelBoard& _board;
    int _limit;
    SolverReport _report;
    bool _overBudget = false;
    // Holds canonical keys only; a key in any other order would let the same set be searched
    // twice.
    std::unordered_set<std::vector<int>, KeyHash> _visited;
    std::vector<char> _island, _walkable;
    std::vector<int> _walkerCells;
    std::vector<int> _seen, _queue;
    // Raised before every flood, both in Expand and, by reference, in Arrive, so that _seen never
    // needs clearing.
    int _stamp = 0;
    std::vector<int> _stampOfCell;
    int _cellStamp = 0;
    std::vector<std::vector<int>> _stampOfCandidate;
    int _candidateStamp = 0;
    std::vector<int> _distance;       // per cell, valid where _distanceStamp is _distanceRound
    std::vector<int> _distanceStamp;  // per cell
    int _distanceRound = 0;
    std::vector<int> _routeOfWalker;  // per cell: the route of the walker standing there, or -1
    std::vector<std::array<int, 4>> _neighbours;  // per cell, as Neighbours gives them
    // The cells at the current crossing count and at one more; they are swapped after each ring to
    // reuse their storage.
    std::vector<int> _ring, _nextRing;
};

SolverReport BoardSolver::Solve(int solutionLimit) const {
    // Each call gets its own Search, so visited sets, stamps and the tried count start afresh and
    // the solver's tables stay unchanged.
    return Search(*this, solutionLimit).Run();
}

}  // namespace MorvanePuzzle
