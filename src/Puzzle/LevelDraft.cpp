/*
 * Holds an editable level as a grid of format characters plus a fixed set of piece grids, and
 * converts it from and to level text. Loading goes through the strict parser, while the editing
 * methods clamp sizes and ignore positions outside the grids. Edits are not checked for
 * playability, so a draft may lack walkers or pieces and its text may then be refused by
 * ParseLevelBoard.
 */
#include "src/Puzzle/LevelDraft.h"

#include <algorithm>

namespace MorvanePuzzle {
namespace {

// The characters ReadBoard accepts; the two must change together, or a painted cell could produce
// text that no longer parses.
bool IsCellChar(char c) {
    return c == '#' || c == '~' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'j');
}

}  // namespace

// _cells is sized from the clamped members, which therefore have to be initialised before it. New
// cells start as gaps.
LevelDraft::LevelDraft(int width, int height)
    : _width(std::clamp(width, 1, LevelBoard::kMaxBoardSide)),
      _height(std::clamp(height, 1, LevelBoard::kMaxBoardSide)),
      _cells(static_cast<std::size_t>(_width * _height), '~') {}

LevelDraft LevelDraft::FromBoard(const LevelBoard& board) {
    LevelDraft draft(board.width, board.height);
    draft._title = board.title;
    for (std::size_t i = 0; i < board.cells.size(); ++i)
        draft._cells[i] = static_cast<char>(board.cells[i]);
    // The board stores the ground beneath a marker as island, so markers are painted after the
    // cells and replace that '#' with their digit or letter.
    for (const BoardMarker& walker : board.walkers)
        draft.Paint(walker.column, walker.row, static_cast<char>('0' + walker.code));
    for (const BoardMarker& goal : board.goals)
        draft.Paint(goal.column, goal.row, static_cast<char>('a' + goal.code));
    for (std::size_t p = 0; p < board.pieceMaps.size() && p < draft._pieces.size(); ++p) {
        // Row by row as written, so the map's leading empty rows and columns (which place its
        // origin) stay where they are.
        const std::string& map = board.pieceMaps[p];
        // Commas and newlines alone move the position, so "0,1\n1,1" sets (1,0), (0,1) and (1,1).
        int x = 0, y = 0;
        for (std::size_t i = 0; i < map.size(); ++i) {
            if (map[i] == '\n') {
                ++y, x = 0;
            } else if (map[i] == ',') {
                ++x;
            } else if (map[i] == '1' && x < kPieceGrid && y < kPieceGrid) {
                draft._pieces[p][static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true;
            }
        }
    }
    return draft;
}

// Throws LevelFormatError on malformed text, before any notes are gathered. The second pass exists
// because the parser drops "//" lines; they are kept here so that saving does not lose them.
LevelDraft LevelDraft::FromText(std::string_view text, std::string_view source) {
    LevelDraft draft = FromBoard(ParseLevelBoard(text, source));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.rfind("//", 0) == 0) draft._notes.emplace_back(line);
        start = end + 1;
    }
    return draft;
}

char LevelDraft::At(int column, int row) const {
    if (column < 0 || row < 0 || column >= _width || row >= _height) return '.';
    return _cells[static_cast<std::size_t>(row * _width + column)];
}

// True only when a cell really changed, so repainting the same character reports no edit.
bool LevelDraft::Paint(int column, int row, char cell) {
    if (column < 0 || row < 0 || column >= _width || row >= _height || !IsCellChar(cell))
        return false;
    char& slot = _cells[static_cast<std::size_t>(row * _width + column)];
    if (slot == cell) return false;
    slot = cell;
    return true;
}

bool LevelDraft::Resize(int width, int height) {
    width = std::clamp(width, 1, LevelBoard::kMaxBoardSide);
    height = std::clamp(height, 1, LevelBoard::kMaxBoardSide);
    if (width == _width && height == _height) return false;
    std::vector<char> cells(static_cast<std::size_t>(width * height), '~');
    // The overlap keeps its column and row counted from the top left, so growing adds gaps at the
    // right and bottom and shrinking cuts there. At reads through the old _width, which is why the
    // members are updated only after the copy.
    for (int r = 0; r < std::min(height, _height); ++r) {
        for (int c = 0; c < std::min(width, _width); ++c)
            cells[static_cast<std::size_t>(r * width + c)] = At(c, r);
    }
    _width = width;
    _height = height;
    _cells = std::move(cells);
    return true;
}

bool LevelDraft::PieceCell(int piece, int x, int y) const {
    if (piece < 0 || piece >= LevelBoard::kMaxPieces || x < 0 || y < 0 || x >= kPieceGrid ||
        y >= kPieceGrid)
        return false;
    return _pieces[static_cast<std::size_t>(piece)][static_cast<std::size_t>(y)]
                  [static_cast<std::size_t>(x)];
}

bool LevelDraft::TogglePieceCell(int piece, int x, int y) {
    if (piece < 0 || piece >= LevelBoard::kMaxPieces || x < 0 || y < 0 || x >= kPieceGrid ||
        y >= kPieceGrid)
        return false;
    bool& cell = _pieces[static_cast<std::size_t>(piece)][static_cast<std::size_t>(y)]
                        [static_cast<std::size_t>(x)];
    cell = !cell;
    return true;
}

// Counts grids with at least one floor cell, the same ones ToText writes.
int LevelDraft::pieceCount() const {
    return static_cast<int>(
        std::count_if(_pieces.begin(), _pieces.end(), [](const PieceGrid& grid) {
            return std::any_of(grid.begin(), grid.end(), [](const auto& row) {
                return std::find(row.begin(), row.end(), true) != row.end();
            });
        }));
}

std::string LevelDraft::ToText() const {
    std::string text;
    // Title and notes go before "board:" because the parser would take them for rows inside a
    // block. Notes from anywhere in the loaded text end up together here.
    if (!_title.empty()) text += "title: " + _title + "\n";
    for (const std::string& note : _notes) text += note + "\n";
    text += "board:\n";
    for (int r = 0; r < _height; ++r) {
        text.append(&_cells[static_cast<std::size_t>(r * _width)],
                    static_cast<std::size_t>(_width));
        text += '\n';
    }
    for (const PieceGrid& grid : _pieces) {
        // Finds the last used column and row. Trailing empties are trimmed but leading ones are
        // written, since they place the piece's origin: a single cell at (1,0) becomes "0,1".
        int right = -1, bottom = -1;
        for (int y = 0; y < kPieceGrid; ++y) {
            for (int x = 0; x < kPieceGrid; ++x) {
                if (!grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) continue;
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
        }
        // An empty grid is left out, as the parser refuses a piece without floor. Later pieces
        // therefore move up a slot when the text is loaded again.
        if (right < 0) continue;
        text += "piece:\n";
        for (int y = 0; y <= bottom; ++y) {
            for (int x = 0; x <= right; ++x) {
                if (x > 0) text += ',';
                text += grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] ? '1' : '0';
            }
            text += '\n';
        }
    }
    return text;
}

}  // namespace MorvanePuzzle
