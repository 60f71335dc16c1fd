/*
 * Lets a designer draw a puzzle level inside the running program, have the solver judge it, play
 * it and save it as a level file. Presses that Draw finds while laying out the screen and
 * shortcuts read in OnFrame meet in Apply, while board cells and the title go to PaintCell and
 * SetTitle. An edit is made on a copy of `_draft` and handed to Change, which keeps the old draft
 * for undo and has Reassess judge the new one. VerdictLines, Play and Save rely on that stored
 * judgement. `_playing` switches between editing and playing, and Open must have set the name
 * before anything is played or saved.
 */
#include "app/game/LevelEditor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/ImmediateGui.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/LevelBuilder.h"
#include "src/Puzzle/Manager.h"

namespace game {
namespace {

using MorvanePuzzle::LevelBoard;
using MorvanePuzzle::LevelDraft;

constexpr float kMargin = 8;
constexpr float kToolWidth = 150;
constexpr float kToolHeight = 28;
constexpr float kToolGap = 4;
constexpr float kMaxPieceCell = 18;
constexpr float kPieceGap = 14;
constexpr float kVerdictHeight = 124;
constexpr float kMaxCell = 44;
constexpr float kBoardTop = 2 * kMargin + kToolHeight;  // below the title field

const char* ToolLabel(LevelEditor::Tool tool) {
    using Tool = LevelEditor::Tool;
    // Without a default case, a compiler that checks enum switches can point out a tool added
    // without a label. The return after the switch only serves values outside the enum.
    switch (tool) {
        case Tool::Island:
            return "Island #";
        case Tool::Gap:
            return "Gap ~";
        case Tool::Void:
            return "Void .";
        case Tool::Walker:
            return "Walker";
        case Tool::Goal:
            return "Goal";
        case Tool::CodeDown:
            return "Code -";
        case Tool::CodeUp:
            return "Code +";
        case Tool::Wider:
            return "Wider";
        case Tool::Narrower:
            return "Narrower";
        case Tool::Longer:
            return "Longer";
        case Tool::Shorter:
            return "Shorter";
        case Tool::Undo:
            return "Undo (Ctrl+Z)";
        case Tool::Redo:
            return "Redo (Ctrl+Y)";
        case Tool::Play:
            return "Play (P)";
        case Tool::Save:
            return "Save (Ctrl+S)";
        case Tool::SaveAnyway:
            return "Save anyway";
    }
    return "";
}

// The game's palette for colour codes: red, blue, green, yellow, then again.
engine::Color CodeColour(int code) {
    // The code must not be negative, as it indexes the table directly; code 5 gives 5 % 4 = 1, the
    // second colour.
    static constexpr engine::Color kColours[] = {{0.86f, 0.24f, 0.24f, 1},
                                                 {0.25f, 0.45f, 0.9f, 1},
                                                 {0.25f, 0.7f, 0.3f, 1},
                                                 {0.9f, 0.78f, 0.2f, 1}};
    return kColours[code % 4];
}

engine::Color CellColour(char cell) {
    if (cell >= '0' && cell <= '9') return CodeColour(cell - '0');
    // A goal takes its walker's colour at 0.7 of the brightness. The added 0.3 of alpha makes up
    // for the scaling (0.7 + 0.3 = 1), so the cell stays opaque.
    if (cell >= 'a' && cell <= 'j')
        return CodeColour(cell - 'a') * 0.7f + engine::Color{0, 0, 0, 0.3f};
    switch (cell) {
        case '#':
            return {0.55f, 0.52f, 0.45f, 1};
        case '~':
            return {0.2f, 0.32f, 0.42f, 1};
        default:
            return {0.1f, 0.1f, 0.12f, 1};
    }
}

constexpr engine::Color kBackground{0.14f, 0.15f, 0.17f, 1};
constexpr engine::Color kToolColour{0.26f, 0.3f, 0.36f, 1};
constexpr engine::Color kChosenColour{0.2f, 0.5f, 0.75f, 1};
constexpr engine::Color kPieceOn{0.85f, 0.7f, 0.45f, 1};
constexpr engine::Color kPieceOff{0.22f, 0.23f, 0.26f, 1};

// `text` broken at spaces into lines of at most `columns` characters.
std::string Wrapped(const std::string& text, std::size_t columns) {
    // Breaks already in the text are kept, since each input line is wrapped on its own. `columns`
    // must be at least 1, because a cut of 0 could leave the line as long as before; Draw passes
    // 20 or more.
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        while (line.size() > columns) {
            // The search may hit a space at index `columns` itself, which still leaves exactly
            // `columns` characters before it. With 8 columns "not saved yet" becomes "not",
            // "saved", "yet"; with 9 it becomes "not saved", "yet". A word with no usable space
            // before the limit is cut hard.
            std::size_t cut = line.rfind(' ', columns);
            if (cut == std::string::npos || cut == 0) cut = columns;
            out += line.substr(0, cut) + "\n";
            // The space at the cut goes with the line break, so the next line does not start with
            // it; a hard cut drops no character.
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        out += line + "\n";
    }
    return out;
}

std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty string and no error, so the caller cannot tell
    // it from an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

float LevelEditor::Layout::cellSize() const {
    const float width = screenWidth - 3 * kMargin - kToolWidth;
    // The two rows of piece grids and the verdict take their room first, and the board gets what
    // is left. Of the four margins, three lie above the verdict and one remains at the bottom.
    // pieceCellSize depends on the width alone, so the two sizes never wait on each other.
    const float height = screenHeight - 4 * kMargin - kToolHeight - kVerdictHeight -
                         2 * (LevelDraft::kPieceGrid * pieceCellSize() + kPieceGap);
    // The tighter direction decides, so cells stay square. A window 1280 wide leaves 1106 pixels,
    // about 122 for each of 9 columns, and the cap brings that down to 44 unless the height allows
    // less. The floor of 6 keeps the size positive even when the height left over is negative.
    return std::clamp(
        std::min(width / static_cast<float>(boardWidth), height / static_cast<float>(boardHeight)),
        6.f, kMaxCell);
}

engine::Rect LevelEditor::Layout::ToolArea(Tool tool) const {
    // The enum value is the button's place in the column, so reordering Tool moves the buttons.
    // Value 3 lies at y = 8 + 3 * (28 + 4) = 104.
    return {kMargin,
            kMargin + static_cast<float>(static_cast<int>(tool)) * (kToolHeight + kToolGap),
            kToolWidth, kToolHeight};
}

engine::Rect LevelEditor::Layout::TitleArea() const {
    return {2 * kMargin + kToolWidth, kMargin, screenWidth - 3 * kMargin - kToolWidth, kToolHeight};
}

engine::Rect LevelEditor::Layout::BoardCellArea(int column, int row) const {
    const float cell = cellSize();
    // The pixel taken off each side leaves a line between neighbours. With 44-pixel cells, column
    // 2 of row 1 starts at x = 16 + 150 + 88 = 254 and y = 44 + 44 = 88.
    return {2 * kMargin + kToolWidth + static_cast<float>(column) * cell,
            kBoardTop + static_cast<float>(row) * cell, cell - 1, cell - 1};
}

engine::Rect LevelEditor::Layout::VerdictArea() const {
    // Follows the board's lower edge, so the verdict and the pieces beneath it move when the board
    // gains or loses rows.
    const float top = kBoardTop + cellSize() * static_cast<float>(boardHeight) + kMargin;
    return {2 * kMargin + kToolWidth, top, screenWidth - 3 * kMargin - kToolWidth, kVerdictHeight};
}

float LevelEditor::Layout::pieceCellSize() const {
    // Three grids a row, two rows, as the pieces lie in their slots.
    const float width = (screenWidth - 3 * kMargin - kToolWidth - 2 * kPieceGap) / 3;
    return std::clamp(width / LevelDraft::kPieceGrid, 6.f, kMaxPieceCell);
}

engine::Rect LevelEditor::Layout::PieceCellArea(int piece, int x, int y) const {
    const engine::Rect verdict = VerdictArea();
    const float cell = pieceCellSize();
    const float grid = LevelDraft::kPieceGrid * cell + kPieceGap;
    // Pieces count from 0 and fill a row of three first: piece 4 is in column 4 % 3 = 1 and row 4
    // / 3 = 1, the middle of the second row.
    return {verdict.x + static_cast<float>(piece % 3) * grid + static_cast<float>(x) * cell,
            verdict.y + verdict.height + static_cast<float>(piece / 3) * grid +
                static_cast<float>(y) * cell,
            cell - 1, cell - 1};
}

bool LevelEditor::IsLevelName(const std::string& name) {
    // With neither dots nor slashes accepted, the name remains a single file name when LevelPath
    // joins it to the Levels folder. The explicit ranges keep the answer independent of the
    // locale.
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

std::string LevelEditor::LevelPath() const {
    return (engine::Resources::Root() / "Levels" / (_name + ".level")).string();
}

void LevelEditor::Open(const std::string& name) {
    // Checked before any member changes, so a refused name leaves the open draft and its history
    // as they were.
    if (!IsLevelName(name)) {
        throw engine::InvalidArgumentError(
            engine::Str("--edit '", name, "': a level name is letters, digits, '_' and '-'"));
    }
    _name = name;
    _undo.clear();
    _redo.clear();
    const std::filesystem::path path = LevelPath();
    std::error_code error;
    // The error-code form does not throw: a path that cannot be examined counts as absent and
    // leads to a new board.
    if (std::filesystem::exists(path, error)) {
        try {
            _draft = LevelDraft::FromText(ReadFile(path), _name + ".level");
            _status = "opened " + path.string();
        } catch (const MorvanePuzzle::LevelFormatError& bad) {
            // The file stays as it is until the designer saves over it.
            _draft = LevelDraft(9, 3);
            _status = engine::Str("could not read ", path.string(), " (", bad.what(),
                                  "); a new board instead");
        }
    } else {
        _draft = LevelDraft(9, 3);
        // The starter board has an island of three columns at each end, with walker 0 on the left
        // one and its goal 'a' on the right. It is painted straight into `_draft`, not through
        // Change, so undo cannot go back past the opening.
        for (int row = 0; row < 3; ++row) {
            for (int column : {0, 1, 2, 6, 7, 8}) _draft.Paint(column, row, '#');
        }
        _draft.Paint(1, 1, '0');
        _draft.Paint(7, 1, 'a');
        _status = "new level " + _name + " (not saved yet)";
    }
    Reassess();
}

LevelEditor& LevelEditor::OpenIn(engine::World& world, const std::string& name) {
    auto& editor = world.CreateObject("Level Editor").AddComponent<LevelEditor>();
    editor.Open(name);
    return editor;
}

void LevelEditor::OnCreated() {
    auto& gui = world().System<engine::ImmediateGui>();
    gui.SetTakesPointerFromGame(true);
    // The callback stays registered while a level is played; the test of `_playing` inside it is
    // what takes the editor off the screen and brings it back.
    gui.AddScreen(*this, [this] {
        if (!_playing) Draw();
    });
}

std::vector<std::string> LevelEditor::VerdictLines() const {
    std::vector<std::string> lines;
    // A malformed draft has no report, as Reassess has reset the assessment, so the format error
    // stands alone.
    if (!_formatError.empty()) {
        lines.push_back("malformed: " + _formatError);
        return lines;
    }
    const MorvanePuzzle::SolverReport& report = _assessment.report;
    std::string verdict =
        engine::Str(VerdictName(report.verdict), ", ", report.placementsTried, " placements tried");
    if (report.verdict == MorvanePuzzle::SolverVerdict::Solvable && report.solution) {
        std::string used;
        // An empty placement is a piece the solution leaves aside. Pieces are numbered from 1 for
        // the reader: placements at indices 0 and 2 read "pieces 1, 3".
        for (std::size_t p = 0; p < report.solution->placements.size(); ++p) {
            if (report.solution->placements[p])
                used += engine::Str(used.empty() ? "" : ", ", p + 1);
        }
        verdict += engine::Str("; a solution uses piece",
                               report.solution->placedCount() == 1 ? " " : "s ", used);
    }
    lines.push_back(verdict);
    if (report.verdict == MorvanePuzzle::SolverVerdict::Solvable)
        lines.push_back(_assessment.Describe());
    if (!_assessment.problem.empty())
        lines.push_back("the checker refuses it: " + _assessment.problem);
    return lines;
}

LevelEditor::Layout LevelEditor::layout() const {
    return {static_cast<float>(engine::Screen::width()),
            static_cast<float>(engine::Screen::height()), _draft.width(), _draft.height()};
}

void LevelEditor::Draw() {
    using engine::ImmediateGui;
    // Taken once per pass. If a tool pressed below resizes the board, the loops already follow the
    // new draft, but the cell size is worked out afresh only at the next Draw.
    const Layout at = layout();
    ImmediateGui::Panel({0, 0, at.screenWidth, at.screenHeight}, kBackground);
    for (int t = 0; t < kToolCount; ++t) {
        const auto tool = static_cast<Tool>(t);
        std::string label = ToolLabel(tool);
        if (tool == Tool::Walker) label += engine::Str(" ", _code);
        if (tool == Tool::Goal) label += engine::Str(" ", static_cast<char>('a' + _code));
        // The chosen brush wins over the code colour; otherwise Walker and Goal show the colour of
        // the code they would paint.
        const engine::Color fill = tool == _brush ? kChosenColour
                                   : (tool == Tool::Walker || tool == Tool::Goal)
                                       ? CodeColour(_code) * 0.8f
                                       : kToolColour;
        if (ImmediateGui::Button(at.ToolArea(tool), label, fill)) Apply(tool);
    }
    if (const auto title = ImmediateGui::TextField(at.TitleArea(), "title", _draft.title(),
                                                   kMaxTitleBytes, "title (press to type it)"))
        SetTitle(*title);
    for (int row = 0; row < _draft.height(); ++row) {
        for (int column = 0; column < _draft.width(); ++column) {
            const char cell = _draft.At(column, row);
            // The label keeps each cell's button apart, and shows codes.
            const std::string label = engine::Str(
                cell == '#' || cell == '~' || cell == '.' ? ' ' : cell, "##", column, ",", row);
            if (ImmediateGui::Button(at.BoardCellArea(column, row), label, CellColour(cell)))
                PaintCell(column, row);
        }
    }
    const engine::Rect verdict = at.VerdictArea();
    std::string text = _name + (_draft.title().empty() ? "" : " \"" + _draft.title() + "\"") + "\n";
    for (const std::string& line : VerdictLines()) text += line + "\n";
    text += _status;
    // The immediate-mode default font is 7 pixels a character.
    ImmediateGui::Label(verdict,
                        Wrapped(text, static_cast<std::size_t>(std::max(20.f, verdict.width / 7))));
    for (int piece = 0; piece < LevelBoard::kMaxPieces; ++piece) {
        for (int y = 0; y < LevelDraft::kPieceGrid; ++y) {
            for (int x = 0; x < LevelDraft::kPieceGrid; ++x) {
                const std::string label = engine::Str("##piece", piece, ":", x, ",", y);
                if (ImmediateGui::Button(at.PieceCellArea(piece, x, y), label,
                                         _draft.PieceCell(piece, x, y) ? kPieceOn : kPieceOff)) {
                    // Toggled on a copy, because Change still needs the untouched `_draft` for the
                    // undo stack.
                    LevelDraft changed = _draft;
                    changed.TogglePieceCell(piece, x, y);
                    Change(changed);
                }
            }
        }
    }
}

void LevelEditor::PaintCell(int column, int row) {
    // The gap is the starting value, so Tool::Gap needs no case of its own. With code 2 a walker
    // is painted as '2' and its goal as 'c'.
    char cell = '~';
    switch (_brush) {
        case Tool::Island:
            cell = '#';
            break;
        case Tool::Void:
            cell = '.';
            break;
        case Tool::Walker:
            cell = static_cast<char>('0' + _code);
            break;
        case Tool::Goal:
            cell = static_cast<char>('a' + _code);
            break;
        default:
            break;
    }
    LevelDraft changed = _draft;
    // A Paint that returns false adds no undo step and leaves the redo stack alone.
    if (changed.Paint(column, row, cell)) Change(changed);
}

void LevelEditor::SetTitle(const std::string& title) {
    // The level text keeps a title without the spaces around it.
    const std::size_t first = title.find_first_not_of(" \t");
    // " Two isles " has its first other character at 1 and its last at 9, so 9 + 1 - 1 = 9
    // characters are kept. A title of blanks alone becomes empty.
    const std::string trimmed =
        first == std::string::npos ? ""
                                   : title.substr(first, title.find_last_not_of(" \t") + 1 - first);
    if (trimmed == _draft.title()) return;
    LevelDraft changed = _draft;
    changed.SetTitle(trimmed);
    Change(changed);
}

void LevelEditor::Apply(Tool tool) {
    LevelDraft changed = _draft;
    switch (tool) {
        case Tool::Island:
        case Tool::Gap:
        case Tool::Void:
        case Tool::Walker:
        case Tool::Goal:
            // Brush and code are settings of the editor, not part of the level, so choosing them
            // returns early and makes no undo step.
            _brush = tool;
            return;
        case Tool::CodeDown:
            _code = std::max(0, _code - 1);
            return;
        case Tool::CodeUp:
            _code = std::min(LevelDraft::kMaxCode, _code + 1);
            return;
        case Tool::Wider:
            changed.Resize(_draft.width() + 1, _draft.height());
            break;
        case Tool::Narrower:
            changed.Resize(_draft.width() - 1, _draft.height());
            break;
        case Tool::Longer:
            changed.Resize(_draft.width(), _draft.height() + 1);
            break;
        case Tool::Shorter:
            changed.Resize(_draft.width(), _draft.height() - 1);
            break;
        case Tool::Undo:
            StepBack(_undo, _redo);
            return;
        case Tool::Redo:
            StepBack(_redo, _undo);
            return;
        case Tool::Play:
            Play();
            return;
        case Tool::Save:
            Save(false);
            return;
        case Tool::SaveAnyway:
            Save(true);
            return;
    }
    // Only the four resizing tools get here; one that leaves the draft equal adds nothing to undo.
    if (!(changed == _draft)) Change(changed);
}

// Serves undo and redo alike, with the stacks swapped. With undo [A, B], draft C and an empty
// redo, one undo gives [A], B and [C]; redo then restores the first state. It does not go through
// Change, which would clear the redo stack.
void LevelEditor::StepBack(std::vector<LevelDraft>& from, std::vector<LevelDraft>& to) {
    if (from.empty()) return;
    to.push_back(_draft);
    _draft = from.back();
    from.pop_back();
    Reassess();
}

// `changed` must not refer into either stack, as both are altered before it is read. Redo is
// emptied because its drafts followed from the state this edit replaces.
void LevelEditor::Change(const LevelDraft& changed) {
    _undo.push_back(_draft);
    _redo.clear();
    _draft = changed;
    Reassess();
}

void LevelEditor::Reassess() {
    // Both results are reset first, so a draft that fails to parse does not keep the verdict of
    // the one before. The draft is judged through its text, the same text Save writes, and once
    // per change instead of on every Draw.
    _formatError.clear();
    _assessment = {};
    try {
        _assessment = MorvanePuzzle::AssessLevel(
            MorvanePuzzle::ParseLevelBoard(_draft.ToText(), _name + ".level"));
    } catch (const MorvanePuzzle::LevelFormatError& error) {
        _formatError = error.what();
    }
}

void LevelEditor::Play() {
    // Only a malformed draft is turned away. One the checker refuses, such as an unsolvable one,
    // can still be played.
    if (!_formatError.empty()) {
        _status = "cannot play it: malformed: " + _formatError;
        return;
    }
    auto* manager = world().FindObjectOfType<MorvanePuzzle::Manager>(true);
    if (!manager) {
        _status = "cannot play it: the scene has no puzzle manager";
        return;
    }
    // Reassess has already parsed this same text without a format error, which the check above
    // relies on.
    const LevelBoard board = MorvanePuzzle::ParseLevelBoard(_draft.ToText(), _name + ".level");
    engine::SceneObject& level = MorvanePuzzle::LevelBuilder::Build(world(), board, _name);
    manager->SetLevels({level.GetComponent<MorvanePuzzle::Level>()});
    manager->OneMoreLevel(true);
    _playing = true;
    _playStartTime = world().time().time;
}

void LevelEditor::BackToEditing(const std::string& why) {
    // Clearing the flag is enough to resume: playing does not touch the draft or its history, so
    // editing goes on where it stopped.
    _playing = false;
    _status = why;
}

void LevelEditor::Save(bool evenIfRefused) {
    const std::string problem =
        _formatError.empty() ? _assessment.problem : "malformed: " + _formatError;
    if (!problem.empty() && !evenIfRefused) {
        _status = "not saved: " + problem + ". \"Save anyway\" saves it as it is.";
        return;
    }
    const std::filesystem::path path = LevelPath();
    // The temporary file lies beside the target, so the rename below stays within one folder.
    const std::filesystem::path written = path.string() + ".saving";
    std::error_code error;
    // A failure here is not tested, since opening the file in the missing folder then fails and is
    // reported below.
    std::filesystem::create_directories(path.parent_path(), error);
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << _draft.ToText();
        // Closed before the test because buffered text may reach the disk only now, and a full
        // disk would show up only here.
        out.close();
        if (!out) {
            _status = "not saved: cannot write " + written.string();
            std::filesystem::remove(written, error);
            return;
        }
    }
    // The old file is replaced only by a complete new one.
    std::filesystem::rename(written, path, error);
    if (error) {
        // The message is built before the clean-up, which overwrites `error`.
        _status = engine::Str("not saved: cannot replace ", path.string(), ": ", error.message());
        std::filesystem::remove(written, error);
        return;
    }
    _status = "saved to " + path.string() +
              (problem.empty() ? "" : " (refused by the checker: " + problem + ")");
}

void LevelEditor::OnFrame() {
    using engine::Input;
    using engine::Key;
    const bool control = Input::KeyHeld(Key::LeftControl) || Input::KeyHeld(Key::RightControl);
    // During play only Escape and the end of the level count. The return keeps P and the Ctrl
    // shortcuts from changing a draft that is not on screen. Escape works even when no manager is
    // found.
    if (_playing) {
        auto* manager = world().FindObjectOfType<MorvanePuzzle::Manager>(true);
        if (Input::KeyDown(Key::Escape)) {
            BackToEditing("back from playing");
        } else if (manager && manager->state() == Olvarn::Prototype::Manager::State::GameOver) {
            char won[64];
            std::snprintf(won, sizeof won, "won in %.1f s of play",
                          world().time().time - _playStartTime);
            BackToEditing(won);
        }
        return;
    }
    // Keys typed into the title are no shortcuts.
    if (world().System<engine::ImmediateGui>().typingIntoField()) return;
    // P asks for Ctrl to be up and the others for it to be down, so starting play never coincides
    // with an undo, redo or save from the keyboard.
    if (Input::KeyDown(Key::P) && !control) Apply(Tool::Play);
    if (control && Input::KeyDown(Key::Z)) Apply(Tool::Undo);
    if (control && Input::KeyDown(Key::Y)) Apply(Tool::Redo);
    if (control && Input::KeyDown(Key::S)) Apply(Tool::Save);
}

}  // namespace game
