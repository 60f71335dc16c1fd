#pragma once
// The level editor (`morvane --edit LevelNN`): a full-screen immediate-mode screen over the game
// scene. A grid paints the board's islands, gaps and void and places walkers and goals with their
// codes; six small grids draw the piece maps. Every change is checked by the solver at once and
// its verdict shown; P plays the level in the game and Escape (or winning it) comes back; the
// level is saved in the level text format, and a level the checker would refuse is saved only
// when asked again ("Save anyway"). A text field above the board holds the level's title (an
// edit counts once it ends: Return, or a press elsewhere). Ctrl+Z and Ctrl+Y undo and redo.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Rect.h"
#include "src/Puzzle/LevelAssessment.h"
#include "src/Puzzle/LevelDraft.h"

namespace game {

class LevelEditor final : public engine::Component {
public:
    ENGINE_COMPONENT(LevelEditor)

    enum class Tool {
        Island,
        Gap,
        Void,
        Walker,
        Goal,
        CodeDown,
        CodeUp,
        Wider,
        Narrower,
        Longer,
        Shorter,
        Undo,
        Redo,
        Play,
        Save,
        SaveAnyway,
    };
    static constexpr int kToolCount = static_cast<int>(Tool::SaveAnyway) + 1;

    // Where everything is drawn, in pixels from the screen's top-left corner, y down.
    struct Layout {
        float screenWidth = 0, screenHeight = 0;
        int boardWidth = 1, boardHeight = 1;
        [[nodiscard]] engine::Rect ToolArea(Tool tool) const;
        [[nodiscard]] engine::Rect TitleArea() const;  // the title's text field, over the board
        [[nodiscard]] engine::Rect BoardCellArea(int column, int row) const;
        [[nodiscard]] engine::Rect PieceCellArea(int piece, int x, int y) const;
        [[nodiscard]] engine::Rect VerdictArea() const;
        [[nodiscard]] float cellSize() const;       // of a board cell
        [[nodiscard]] float pieceCellSize() const;  // of a piece grid's cell
    };

    // The longest title the field takes, in bytes of UTF-8.
    static constexpr std::size_t kMaxTitleBytes = 80;

    // A level name is letters, digits, '_' and '-' (it names a file in the levels folder).
    [[nodiscard]] static bool IsLevelName(const std::string& name);

    // Opens `name` (InvalidArgumentError for a name that is not a level name): the level file
    // when there is one, else a small new board.
    void Open(const std::string& name);
    // An editor on `name` in the game scene of `world`, on an object of its own.
    static LevelEditor& OpenIn(engine::World& world, const std::string& name);

    [[nodiscard]] Layout layout() const;
    [[nodiscard]] const MorvanePuzzle::LevelDraft& draft() const noexcept { return _draft; }
    [[nodiscard]] const MorvanePuzzle::LevelAssessment& assessment() const noexcept {
        return _assessment;
    }
    // Empty when the board parses; else the parser's error.
    [[nodiscard]] const std::string& formatError() const noexcept { return _formatError; }
    // The verdict's lines as shown under the board.
    [[nodiscard]] std::vector<std::string> VerdictLines() const;
    // The last action's outcome ("saved to ...", "not saved: ...").
    [[nodiscard]] const std::string& status() const noexcept { return _status; }
    [[nodiscard]] bool playing() const noexcept { return _playing; }

    void OnCreated() override;
    void OnFrame() override;

private:
    void Draw();
    void Apply(Tool tool);
    void Change(const MorvanePuzzle::LevelDraft& changed);
    // Undo (from the undo list to the redo list) or redo (the other way).
    void StepBack(std::vector<MorvanePuzzle::LevelDraft>& from,
                  std::vector<MorvanePuzzle::LevelDraft>& to);
    void Reassess();
    void PaintCell(int column, int row);
    void SetTitle(const std::string& title);
    void Play();
    void BackToEditing(const std::string& why);
    void Save(bool evenIfRefused);
    [[nodiscard]] std::string LevelPath() const;

    std::string _name;
    MorvanePuzzle::LevelDraft _draft{9, 3};
    std::vector<MorvanePuzzle::LevelDraft> _undo, _redo;
    MorvanePuzzle::LevelAssessment _assessment;
    std::string _formatError;
    std::string _status;
    Tool _brush = Tool::Gap;
    int _code = 0;
    bool _playing = false;
    double _playStartTime = 0;
};

}  // namespace game
