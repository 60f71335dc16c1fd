// The level editor as a designer uses it: taps at the screen positions of its buttons, board cells
// and piece cells, and its keys, through scripted pointer and key input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/game/LevelEditor.h"
#include "engine/assets/Resources.h"
#include "engine/input/Screen.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using e2e::Game;
using game::LevelEditor;
using Tool = LevelEditor::Tool;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game's assets copied with only Level01 among the levels, the editor opened on `name`.
class LevelEditorTest : public ::testing::Test {
protected:
    LevelEditorTest() {
        fs::copy(fs::path(MORVANE_SOURCE_DIR) / "assets", assets.path(),
                 fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(levels())) {
            if (entry.path().stem() != "Level01") fs::remove(entry.path());
        }
        engine::Resources::SetRoot(assets.path() / "Resources");
    }
    ~LevelEditorTest() override {
        game.reset();
        engine::Resources::SetRoot(shipped);
    }
    [[nodiscard]] fs::path levels() const { return assets.path() / "Resources" / "Levels"; }

    void Open(const std::string& name) {
        game = std::make_unique<Game>(data.path());
        editor = &LevelEditor::OpenIn(game->session.world(), name);
        game->host.RunFrames(3);
    }
    // A tap in the middle of `area` (given from the top-left, y down; the pointer's y runs up).
    void Tap(engine::Rect area) {
        const engine::Vec2 centre = area.center();
        const engine::Vec2 point{centre.x, static_cast<float>(engine::Screen::height()) - centre.y};
        // The mouse comes over the spot, presses and lets go, as a designer's click does.
        game->input->MoveTo(engine::kMousePointerId, point)
            .Wait(1)
            .Press(engine::kMousePointerId, point)
            .Wait(1)
            .Release(engine::kMousePointerId)
            .Wait(1);
        ASSERT_TRUE(game->RunUntil([&] { return game->input->idle(); }, 30));
    }
    void TapTool(Tool tool) { Tap(editor->layout().ToolArea(tool)); }
    void TapCell(int column, int row) { Tap(editor->layout().BoardCellArea(column, row)); }
    void TapPieceCell(int piece, int x, int y) { Tap(editor->layout().PieceCellArea(piece, x, y)); }
    void PressKeys(std::initializer_list<engine::Key> keys) {
        for (engine::Key key : keys) game->input->KeyDown(key);
        game->input->Wait(1);
        for (engine::Key key : keys) game->input->KeyUp(key);
        game->input->Wait(1);
        ASSERT_TRUE(game->RunUntil([&] { return game->input->idle(); }, 30));
    }

    testing_support::TempDirectory assets, data;
    const fs::path shipped = engine::Resources::Root();
    std::unique_ptr<Game> game;
    LevelEditor* editor = nullptr;
};

TEST_F(LevelEditorTest, ADesignerPaintsALevelThatThenPassesTheChecker) {
    Open("Level60");
    // A new board: the walker's island, a three-cell gap, the goal's island; no piece yet.
    EXPECT_NE(editor->formatError().find("no piece: section"), std::string::npos)
        << editor->formatError();
    TapTool(Tool::Island);
    TapCell(4, 1);  // a stepping stone in the middle of the gap
    TapTool(Tool::CodeUp);
    TapTool(Tool::Walker);
    TapCell(1, 0);  // a blue walker beside the red one
    TapTool(Tool::Goal);
    TapCell(7, 2);  // and its goal
    TapPieceCell(0, 0, 0);
    TapPieceCell(1, 0, 0);  // two one-cell pieces
    TapPieceCell(2, 0, 0);
    TapPieceCell(2, 1, 0);  // and a two-cell one: another way across with one of them
    ASSERT_TRUE(editor->formatError().empty()) << editor->formatError();
    EXPECT_EQ(editor->draft().At(4, 1), '#');
    EXPECT_EQ(editor->draft().At(1, 0), '1');
    EXPECT_EQ(editor->draft().At(7, 2), 'b');
    EXPECT_EQ(editor->draft().pieceCount(), 3);
    EXPECT_TRUE(editor->draft().PieceCell(2, 1, 0)) << "a small cell takes its own tap";
    EXPECT_EQ(editor->assessment().report.verdict, MorvanePuzzle::SolverVerdict::Solvable);
    EXPECT_TRUE(editor->assessment().problem.empty()) << editor->assessment().problem;
    const std::vector<std::string> verdict = editor->VerdictLines();
    ASSERT_GE(verdict.size(), 2u);
    EXPECT_EQ(verdict[0].rfind("solvable, ", 0), 0u) << verdict[0];
    EXPECT_NE(verdict[0].find("; a solution uses pieces "), std::string::npos) << verdict[0];
    EXPECT_NE(verdict[1].find("2 of 3 pieces, 1 decoy, 2 colours"), std::string::npos)
        << verdict[1];

    TapTool(Tool::Save);
    EXPECT_EQ(editor->status().rfind("saved to ", 0), 0u) << editor->status();
    EXPECT_EQ(ReadFile(levels() / "Level60.level"), editor->draft().ToText());
    const testing_support::ProgramRun run = testing_support::RunProgram(
        "MORVANE_ASSETS=" + testing_support::Quoted(assets.path()) + " '" LEVELCHECK "'");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("[2/2] Level60.level: ok, "), std::string::npos) << run.out;
}

TEST_F(LevelEditorTest, UndoAndRedoStepBackAndForthThroughTheChanges) {
    Open("Level61");
    const MorvanePuzzle::LevelDraft start = editor->draft();
    TapTool(Tool::Void);
    TapCell(3, 0);
    TapCell(4, 0);
    TapTool(Tool::Wider);
    EXPECT_EQ(editor->draft().width(), 10);
    TapTool(Tool::Undo);
    EXPECT_EQ(editor->draft().width(), 9);
    EXPECT_EQ(editor->draft().At(4, 0), '.');
    PressKeys({engine::Key::LeftControl, engine::Key::Z});
    PressKeys({engine::Key::LeftControl, engine::Key::Z});
    EXPECT_EQ(editor->draft(), start);
    TapTool(Tool::Undo);  // nothing left to undo
    EXPECT_EQ(editor->draft(), start);
    PressKeys({engine::Key::LeftControl, engine::Key::Y});
    EXPECT_EQ(editor->draft().At(3, 0), '.');
    EXPECT_EQ(editor->draft().At(4, 0), '~');
    TapTool(Tool::Redo);
    EXPECT_EQ(editor->draft().At(4, 0), '.');
    // A new change after an undo drops what could be redone.
    TapTool(Tool::Undo);
    TapTool(Tool::Island);
    TapCell(5, 0);
    const MorvanePuzzle::LevelDraft changed = editor->draft();
    TapTool(Tool::Redo);
    EXPECT_EQ(editor->draft(), changed);
}

TEST_F(LevelEditorTest, SavingALevelTheCheckerRefusesSaysWhyAndKeepsTheFileUnlessAsked) {
    Open("Level01");
    const std::string before = ReadFile(levels() / "Level01.level");
    struct Case {
        const char* name;
        Tool brush;
        int column, row;
        const char* reason;
    };
    // Level01: "#####~#####" rows with the walker at (1,1), the goal at (9,1), the gap in column 5.
    const Case cases[] = {
        {"a walker without its goal", Tool::Void, 9, 1,
         "not saved: malformed: Level01.level:5: walker 0 has no goal 'a'."},
        {"no piece needed", Tool::Island, 5, 1, "not saved: solvable without placing any piece."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TapTool(c.brush);
        TapCell(c.column, c.row);
        TapTool(Tool::Save);
        EXPECT_EQ(editor->status().rfind(c.reason, 0), 0u) << editor->status();
        EXPECT_NE(editor->status().find("\"Save anyway\" saves it as it is"), std::string::npos)
            << editor->status();
        EXPECT_EQ(ReadFile(levels() / "Level01.level"), before);
        TapTool(Tool::Undo);
    }
    TapTool(Tool::Island);
    TapCell(5, 1);
    TapTool(Tool::SaveAnyway);
    EXPECT_EQ(editor->status().rfind("saved to ", 0), 0u) << editor->status();
    EXPECT_EQ(ReadFile(levels() / "Level01.level"), editor->draft().ToText());
    EXPECT_NE(ReadFile(levels() / "Level01.level"), before);
}

TEST_F(LevelEditorTest, PPlaysTheLevelAtOnceAndWinningOrEscapeComesBack) {
    Open("Level01");
    TapTool(Tool::Void);
    TapCell(5, 0);  // the gap keeps two cells: the one-cell piece still crosses it
    PressKeys({engine::Key::P});
    ASSERT_TRUE(editor->playing()) << editor->status();
    game->WaitForPlay();
    ASSERT_EQ(game->level().sceneObject().name(), "Level01");
    ASSERT_EQ(game->level().morvanes().size(), 1u);
    PressKeys({engine::Key::Escape});
    EXPECT_FALSE(editor->playing());
    EXPECT_EQ(editor->status(), "back from playing");

    PressKeys({engine::Key::P});
    // The level played before slides out first, and a fresh copy comes in.
    ASSERT_TRUE(game->RunUntil([&] { return game->manager().state() == e2e::State::PreGame; }, 60));
    game->WaitForPlay();
    const auto& solution = editor->assessment().report.solution;
    ASSERT_TRUE(solution);
    game->DragPiece(0, solution->placements[0]->x, solution->placements[0]->y);
    ASSERT_TRUE(game->RunUntil([&] { return !editor->playing(); }, 60 * 20));
    EXPECT_EQ(editor->status().rfind("won in ", 0), 0u) << editor->status();
}

TEST_F(LevelEditorTest, TheTitleIsTypedIntoItsFieldSavedWithTheLevelAndUndoneLikeAnyChange) {
    Open("Level62");
    ASSERT_TRUE(editor->draft().title().empty());
    Tap(editor->layout().TitleArea());
    game->input->Type("  Over the bridgee");
    game->input->Wait(1);
    PressKeys({engine::Key::Backspace});
    // A key typed into the field is no shortcut: P types a "p" and plays nothing.
    game->input->Type(" ").KeyDown(engine::Key::P).Type("p").Wait(1).KeyUp(engine::Key::P);
    PressKeys({engine::Key::Return});
    EXPECT_FALSE(editor->playing());
    EXPECT_EQ(editor->draft().title(), "Over the bridge p") << "spaces around it are dropped";

    // Escape takes an edit back; a press elsewhere ends one as Return does.
    Tap(editor->layout().TitleArea());
    game->input->Type(" and back");
    PressKeys({engine::Key::Escape});
    EXPECT_EQ(editor->draft().title(), "Over the bridge p");
    game->host.RunFrames(30);  // so that the next tap is no double click (which picks a word)
    Tap(editor->layout().TitleArea());
    PressKeys({engine::Key::Backspace});
    PressKeys({engine::Key::Backspace});
    TapCell(4, 1);  // the gap brush paints a gap on a gap: no change of its own
    EXPECT_EQ(editor->draft().title(), "Over the bridge");

    PressKeys({engine::Key::LeftControl, engine::Key::Z});
    EXPECT_EQ(editor->draft().title(), "Over the bridge p");
    PressKeys({engine::Key::LeftControl, engine::Key::Z});
    EXPECT_TRUE(editor->draft().title().empty());
    PressKeys({engine::Key::LeftControl, engine::Key::Y});
    PressKeys({engine::Key::LeftControl, engine::Key::Y});
    EXPECT_EQ(editor->draft().title(), "Over the bridge");

    TapPieceCell(0, 0, 0);
    TapPieceCell(0, 1, 0);
    TapPieceCell(0, 2, 0);  // a piece that spans the gap
    TapTool(Tool::Save);
    ASSERT_EQ(editor->status().rfind("saved to ", 0), 0u) << editor->status() << "\n"
                                                          << editor->draft().ToText();
    EXPECT_EQ(ReadFile(levels() / "Level62.level").rfind("title: Over the bridge\n", 0), 0u)
        << ReadFile(levels() / "Level62.level");
    editor->Open("Level62");
    EXPECT_EQ(editor->draft().title(), "Over the bridge") << "read back from the file";
}

TEST(LevelEditorName, OnlyLettersDigitsAndDashesNameALevel) {
    EXPECT_TRUE(LevelEditor::IsLevelName("Level07"));
    EXPECT_TRUE(LevelEditor::IsLevelName("my-level_2"));
    for (const char* bad : {"", "../Level01", "/tmp/x", "Levels/Level01", "a b", "Level01.level"}) {
        EXPECT_FALSE(LevelEditor::IsLevelName(bad)) << bad;
    }
}

}  // namespace
