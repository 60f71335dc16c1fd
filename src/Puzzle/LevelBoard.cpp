/*
 * Reads a level text line by line into a LevelBoard and converts between board cells, world
 * coordinates and piece offsets. The parser keeps one cursor, _next, shared by the main loop and
 * the section readers: a header hands over to a reader, which consumes its block and leaves the
 * cursor on the line that ended it. Rules that need the whole text, such as a goal for each
 * walker, are checked after the last line. The first broken rule throws, so a caller never
 * receives a partly read board.
 */
#include "src/Puzzle/LevelBoard.h"

#include <algorithm>
#include <sstream>

#include "engine/core/FileText.h"

namespace MorvanePuzzle {
namespace {

// Strips '\r' at the end only, which lets files with Windows line endings parse like others. The
// result is a view into the same text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Keeps empty parts, so n separators give n + 1 parts: "1,,0" yields "1", "" and "0", and an empty
// text yields one empty part. Line numbers and column positions rely on that.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Good for one Parse call, which moves the board out. The lines and the source name are views, so
// the caller's text must outlive the parser; the board holds its own copies.
class Parser {
public:
    Parser(std::string_view text, std::string_view source)
        : _lines(Split(engine::WithoutByteOrderMark(text), '\n')), _source(source) {}

    LevelBoard Parse() {
        while (_next < _lines.size()) {
            const std::string_view line = Trim(_lines[_next]);
            // Advancing before the line is handled makes the number 1-based and puts the cursor on
            // the first line of the section's block.
            const int lineNumber = static_cast<int>(++_next);
            if (line.empty() || line.rfind("//", 0) == 0) continue;
            if (line.rfind("title:", 0) == 0) {
                _board.title = std::string(Trim(line.substr(6)));
            } else if (line == "board:") {
                // ReadBoard refuses an empty board, so a height above 0 proves that a board was
                // already read.
                if (_board.height > 0) Fail(lineNumber, "a second board: section");
                ReadBoard(lineNumber);
            } else if (line == "piece:") {
                ReadPiece(lineNumber);
            } else {
                Fail(lineNumber,
                     "expected 'title:', 'board:' or 'piece:', found '" + std::string(line) + "'");
            }
        }
        Validate();
        return std::move(_board);
    }

private:
    // "the board is 70 cells wide; at most 64" when `count` passes `limit`.
    void CheckLimit(int line, const char* what, int count, const char* unit, int limit) const {
        if (count > limit) {
            Fail(line, std::string(what) + " " + std::to_string(count) + " " + unit + "; at most " +
                           std::to_string(limit));
        }
    }

    // Being [[noreturn]], it lets callers go on without a return of their own, as ReadBoard does
    // with a cell it could not classify.
    [[noreturn]] void Fail(int line, const std::string& reason) const {
        std::ostringstream out;
        out << _source << ':' << line << ": " << reason;
        // The reason quotes the file's own text.
        throw LevelFormatError(engine::PrintableText(out.str()));
    }

    // Lines up to the next blank line or section keyword.
    std::vector<std::pair<int, std::string_view>> Block() {
        std::vector<std::pair<int, std::string_view>> block;
        while (_next < _lines.size()) {
            const std::string_view line = Trim(_lines[_next]);
            // The ending line is not consumed, so Parse still sees a header that follows without a
            // blank line. Comments are skipped only by Parse: inside a block a "//" line counts as
            // a row.
            if (line.empty() || line.back() == ':') break;
            block.emplace_back(static_cast<int>(++_next), line);
        }
        return block;
    }

    void ReadBoard(int headerLine) {
        const auto rows = Block();
        if (rows.empty()) Fail(headerLine, "the board has no rows");
        // The first row sets the width that the others must match. Block yields no empty lines, so
        // width and height are both at least 1 from here on.
        _board.width = static_cast<int>(rows.front().second.size());
        _board.height = static_cast<int>(rows.size());
        _boardLine = headerLine;
        CheckLimit(headerLine, "the board is", _board.width, "cells wide",
                   LevelBoard::kMaxBoardSide);
        CheckLimit(headerLine, "the board is", _board.height, "rows long",
                   LevelBoard::kMaxBoardSide);
        for (int r = 0; r < _board.height; ++r) {
            const auto [line, text] = rows[static_cast<std::size_t>(r)];
            if (static_cast<int>(text.size()) != _board.width) {
                Fail(line, "board row " + std::to_string(r + 1) + " has " +
                               std::to_string(text.size()) + " cells, the first row has " +
                               std::to_string(_board.width));
            }
            for (int c = 0; c < _board.width; ++c) {
                const char ch = text[static_cast<std::size_t>(c)];
                BoardCell cell;
                // The enumerators of BoardCell have these very characters as values, so the cast
                // needs no table.
                if (ch == '#' || ch == '.' || ch == '~') {
                    cell = static_cast<BoardCell>(ch);
                } else if (ch >= '0' && ch <= '9') {
                    // Markers stand on fixed ground, so their cell is stored as island and the
                    // marker separately: '3' becomes walker 3 and 'd' goal 3, which belong
                    // together.
                    cell = BoardCell::Island;
                    _board.walkers.push_back({ch - '0', c, r});
                } else if (ch >= 'a' && ch <= 'j') {
                    cell = BoardCell::Island;
                    _board.goals.push_back({ch - 'a', c, r});
                } else {
                    Fail(line, std::string("unknown board cell '") + ch + "' in column " +
                                   std::to_string(c + 1) +
                                   " (use # island, ~ gap, . nothing, 0-9 walker, a-j goal)");
                }
                _board.cells.push_back(cell);
            }
        }
    }

    void ReadPiece(int headerLine) {
        const auto rows = Block();
        if (rows.empty()) Fail(headerLine, "the piece has no rows");
        CheckLimit(headerLine, "the piece is", static_cast<int>(rows.size()), "rows long",
                   LevelBoard::kMaxPieceSide);
        std::string map;
        bool anyFloor = false;
        for (const auto& [line, text] : rows) {
            const auto cells = Split(text, ',');
            CheckLimit(line, "the piece is", static_cast<int>(cells.size()), "cells wide",
                       LevelBoard::kMaxPieceSide);
            for (std::string_view cell : cells) {
                // Cells are compared untrimmed, so a space after a comma, as in "1, 0", is
                // refused.
                if (cell != "0" && cell != "1") {
                    Fail(line, "piece cell '" + std::string(cell) + "' is neither 0 nor 1");
                }
                anyFloor |= cell == "1";
            }
            // Rows are joined by newlines with none at the end, since PieceCellOffsets would count
            // a trailing empty line as one more row.
            if (!map.empty()) map += '\n';
            map += text;
        }
        if (!anyFloor) Fail(headerLine, "the piece has no floor cell");
        // Checked before the map is added, so the sixth piece passes and a seventh is refused.
        if (static_cast<int>(_board.pieceMaps.size()) == LevelBoard::kMaxPieces) {
            Fail(headerLine, "more than " + std::to_string(LevelBoard::kMaxPieces) + " pieces");
        }
        _board.pieceMaps.push_back(std::move(map));
    }

    // Only walkers need a partner: a goal whose code no walker has is accepted. Problems of the
    // whole text are reported at its last line, those of the board at its header.
    void Validate() {
        if (_board.height == 0) Fail(static_cast<int>(_lines.size()), "no board: section");
        if (_board.walkers.empty()) Fail(_boardLine, "the board has no walker (0-9)");
        CheckLimit(_boardLine, "the board has", static_cast<int>(_board.walkers.size()), "walkers",
                   LevelBoard::kMaxWalkers);
        CheckLimit(_boardLine, "the board has", static_cast<int>(_board.goals.size()), "goals",
                   LevelBoard::kMaxGoals);
        if (_board.pieceMaps.empty()) Fail(static_cast<int>(_lines.size()), "no piece: section");
        for (const BoardMarker& walker : _board.walkers) {
            const bool hasGoal =
                std::any_of(_board.goals.begin(), _board.goals.end(),
                            [&](const BoardMarker& g) { return g.code == walker.code; });
            if (!hasGoal) {
                Fail(_boardLine + 1 + walker.row,
                     "walker " + std::to_string(walker.code) + " has no goal '" +
                         std::string(1, static_cast<char>('a' + walker.code)) + "'");
            }
        }
    }

    std::vector<std::string_view> _lines;
    std::string_view _source;
    std::size_t _next = 0;
    int _boardLine = 0;
    LevelBoard _board;
};

}  // namespace

BoardCell LevelBoard::At(int column, int row) const {
    if (column < 0 || row < 0 || column >= width || row >= height) return BoardCell::Void;
    return cells[static_cast<std::size_t>(row * width + column)];
}

// Inverse of CellWorldX and CellWorldZ; z runs against the rows. On a 5 by 5 board, x = -2, z = -8
// gives column 0, row 4, the near edge. Both outputs are written even when the result is false.
bool LevelBoard::CellAtWorld(int x, int z, int& column, int& row) const noexcept {
    column = x + width / 2;
    row = height - 1 - (z - kNearEdgeZ);
    return column >= 0 && row >= 0 && column < width && row < height;
}

LevelBoard ParseLevelBoard(std::string_view text, std::string_view source) {
    return Parser(text, source).Parse();
}

// The last row gets z = 0 because rows run from far to near. "1,1\n0,1" gives (0,1), (1,1) and
// then (1,0).
std::vector<engine::IVec2> PieceCellOffsets(std::string_view cellMap) {
    const auto rows = Split(cellMap, '\n');
    const int height = static_cast<int>(rows.size());
    std::vector<engine::IVec2> offsets;
    for (int r = 0; r < height; ++r) {
        const auto cells = Split(rows[static_cast<std::size_t>(r)], ',');
        for (int x = 0; x < static_cast<int>(cells.size()); ++x) {
            if (cells[static_cast<std::size_t>(x)] == "1") offsets.push_back({x, height - 1 - r});
        }
    }
    return offsets;
}

}  // namespace MorvanePuzzle
