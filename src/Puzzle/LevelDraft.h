#pragma once
// A level as the level editor holds it while a designer changes it: the board's cells as they are
// written in the level text ('#', '~', '.', walker digits, goal letters), the title and six small
// piece grids. It reads and writes the level text format (docs/LevelFormat.md).
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "src/Puzzle/LevelBoard.h"

namespace MorvanePuzzle {

class LevelDraft {
public:
    static constexpr int kPieceGrid =
        LevelBoard::kMaxPieceSide;      // cells across and down of a piece's grid
    static constexpr int kMaxCode = 9;  // walker and goal codes run 0..9

    // An empty board of `width` x `height` gap cells; no piece.
    LevelDraft(int width, int height);
    // The draft of a parsed level.
    static LevelDraft FromBoard(const LevelBoard& board);
    // The draft of a level text (LevelFormatError as the parser reports it), keeping its comment
    // lines, which the text it writes then carries after the title.
    static LevelDraft FromText(std::string_view text, std::string_view source);

    [[nodiscard]] int width() const noexcept { return _width; }
    [[nodiscard]] int height() const noexcept { return _height; }
    [[nodiscard]] const std::string& title() const noexcept { return _title; }
    void SetTitle(std::string title) { _title = std::move(title); }

    // The cell's character as the level text writes it; '.' outside the board.
    [[nodiscard]] char At(int column, int row) const;
    // Sets one cell to '#', '~', '.', '0'-'9' (walker) or 'a'-'j' (goal); false (nothing changed)
    // outside the board, for another character, or when the cell already holds it.
    bool Paint(int column, int row, char cell);
    // Grows or shrinks the board at its right and bottom edges (new cells are gaps), within
    // 1..kMaxBoardSide; false when nothing changed.
    bool Resize(int width, int height);

    [[nodiscard]] bool PieceCell(int piece, int x, int y) const;
    // Turns a piece grid cell on or off; false outside the grids.
    bool TogglePieceCell(int piece, int x, int y);
    // Pieces with at least one cell, in slot order (empty grids are no piece).
    [[nodiscard]] int pieceCount() const;

    // The level text: title, comments, board, then each drawn piece up to its last row and column
    // with a cell.
    [[nodiscard]] std::string ToText() const;

    friend bool operator==(const LevelDraft&, const LevelDraft&) = default;

private:
    using PieceGrid = std::array<std::array<bool, kPieceGrid>, kPieceGrid>;

    int _width;
    int _height;
    std::string _title;
    std::vector<std::string> _notes;  // comment lines, "//" included
    std::vector<char> _cells;         // row-major, row 0 (the far edge) first
    std::array<PieceGrid, LevelBoard::kMaxPieces> _pieces{};
};

}  // namespace MorvanePuzzle
