#pragma once
// The designers' compact text format of a level: the board's cells, its walkers and goals, and
// the cell maps of its pieces (docs/LevelFormat.md). Parsed into a LevelBoard, which the level
// builder turns into a level template and the solver reasons about.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace MorvanePuzzle {

enum class BoardCell : char {
    Void = '.',    // nothing: a cell dropped here falls through
    Island = '#',  // fixed ground: walkable, blocks placement
    Area = '~',    // a gap where piece cells may rest
};

// A walker or goal standing on an island cell.
struct BoardMarker {
    int code = 0;
    int column = 0;
    int row = 0;  // 0 is the far edge, as in the text
};

// A malformed board text. what() reads "<source>:<line>: <reason>".
class LevelFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LevelBoard {
    // Limits of a level; a file beyond one is refused with an error naming it.
    static constexpr int kMaxPieces = 6;
    static constexpr int kMaxBoardSide = 64;  // cells across and down
    static constexpr int kMaxWalkers = 64;
    static constexpr int kMaxGoals = 64;
    static constexpr int kMaxPieceSide = 8;  // cells across and down of one piece
    // World z of the near edge of the board's last row; columns are centred on x = 0.
    static constexpr int kNearEdgeZ = -8;

    std::string title;
    int width = 0;
    int height = 0;
    std::vector<BoardCell> cells;  // row-major, row 0 first
    std::vector<BoardMarker> walkers;
    std::vector<BoardMarker> goals;
    std::vector<std::string> pieceMaps;  // in the game's cell-map format ("1,1\n0,1")

    [[nodiscard]] BoardCell At(int column, int row) const;  // Void outside the board
    // World x and z of the corner of a cell with the smallest coordinates; the cell covers one
    // unit from there along +x and +z.
    [[nodiscard]] int CellWorldX(int column) const noexcept { return column - width / 2; }
    [[nodiscard]] int CellWorldZ(int row) const noexcept { return kNearEdgeZ + (height - 1 - row); }
    [[nodiscard]] engine::Vec3 CellCentre(int column, int row) const {
        return {static_cast<float>(CellWorldX(column)) + 0.5f, 0.f,
                static_cast<float>(CellWorldZ(row)) + 0.5f};
    }
    // The board cell whose corner is at world (x, z), or false when outside.
    [[nodiscard]] bool CellAtWorld(int x, int z, int& column, int& row) const noexcept;
};

// Parses a level text; `source` names it in errors.
[[nodiscard]] LevelBoard ParseLevelBoard(std::string_view text, std::string_view source);

// Floor cells of a cell map as offsets (x, z) of their corners from the piece's origin, in the
// order the piece creates them (first row first, left to right).
[[nodiscard]] std::vector<engine::IVec2> PieceCellOffsets(std::string_view cellMap);

}  // namespace MorvanePuzzle
