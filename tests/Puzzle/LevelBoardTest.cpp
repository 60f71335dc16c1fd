#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "src/Puzzle/BoardSolver.h"
#include "src/Puzzle/LevelBoard.h"
#include "src/Puzzle/LevelDraft.h"

using namespace MorvanePuzzle;

namespace {
constexpr const char* kBridge = R"(title: Bridge
// one walker, one gap two cells wide, one 2 x 1 piece
board:
#0~~a#
piece:
1,1
)";
}  // namespace

TEST(LevelBoard, ParsesCellsMarkersAndPieces) {
    const LevelBoard board = ParseLevelBoard(kBridge, "Bridge.level");
    EXPECT_EQ(board.title, "Bridge");
    EXPECT_EQ(board.width, 6);
    EXPECT_EQ(board.height, 1);
    EXPECT_EQ(board.At(1, 0), BoardCell::Island);  // walkers stand on islands
    EXPECT_EQ(board.At(2, 0), BoardCell::Area);
    EXPECT_EQ(board.At(9, 0), BoardCell::Void);
    ASSERT_EQ(board.walkers.size(), 1u);
    EXPECT_EQ(board.walkers[0].column, 1);
    ASSERT_EQ(board.goals.size(), 1u);
    EXPECT_EQ(board.goals[0].code, 0);
    EXPECT_EQ(board.pieceMaps, (std::vector<std::string>{"1,1"}));
    // Six columns centred on x = 0, the only row at the near edge.
    EXPECT_EQ(board.CellWorldX(0), -3);
    EXPECT_EQ(board.CellWorldZ(0), LevelBoard::kNearEdgeZ);
    EXPECT_EQ(board.CellCentre(2, 0), engine::Vec3(-0.5f, 0, -7.5f));
}

// A byte-order mark (as some editors write) and Windows line ends change nothing.
TEST(LevelBoard, AByteOrderMarkAndWindowsLineEndsAreAccepted) {
    std::string windows;
    for (const char c : std::string_view(kBridge))
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string mark = "\xEF\xBB\xBF";
    for (const std::string& text : {mark + kBridge, mark + windows}) {
        const LevelBoard board = ParseLevelBoard(text, "Bridge.level");
        EXPECT_EQ(board.title, "Bridge");
        EXPECT_EQ(board.width, 6);
        EXPECT_EQ(board.pieceMaps, (std::vector<std::string>{"1,1"}));
    }
}

TEST(LevelBoard, PieceCellsFollowTheCellMapOrientation) {
    // First row is the far edge: the upside-down T has its bar at z = 1.
    EXPECT_EQ(PieceCellOffsets("1,1,1\n0,1,0"),
              (std::vector<engine::IVec2>{{0, 1}, {1, 1}, {2, 1}, {1, 0}}));
    // A trailing line feed adds an empty row, moving every cell one unit along +z.
    EXPECT_EQ(PieceCellOffsets("1\n"), (std::vector<engine::IVec2>{{0, 1}}));
}

struct BadBoard {
    const char* name;
    const char* text;
    const char* error;
};

// Boards past the documented limits.
std::string Rows(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}
const std::string kBoardTooWide = "board:\n#0" + std::string(63, '~') + "a\npiece:\n1\n";
const std::string kBoardTooLong =
    "board:\n#0a\n" + Rows(std::vector<std::string>(64, "###")) + "piece:\n1\n";
const std::string kTooManyWalkers =
    "board:\n" + Rows({std::string(40, '0') + "a", std::string(25, '0') + std::string(16, '#')}) +
    "piece:\n1\n";
const std::string kTooManyGoals =
    "board:\n" + Rows({"0" + std::string(40, 'a'), std::string(25, 'a') + std::string(16, '#')}) +
    "piece:\n1\n";
const std::string kPieceTooWide = "board:\n#0~a\npiece:\n1,1,1,1,1,1,1,1,1\n";
const std::string kPieceTooLong = "board:\n#0~a\npiece:\n" + Rows(std::vector<std::string>(9, "1"));

class LevelBoardErrors : public ::testing::TestWithParam<BadBoard> {};

TEST_P(LevelBoardErrors, NameTheLineAndTheReason) {
    try {
        (void)ParseLevelBoard(GetParam().text, "L.txt");
        FAIL() << "accepted";
    } catch (const LevelFormatError& error) {
        EXPECT_STREQ(error.what(), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelBoardErrors,
    ::testing::Values(
        BadBoard{"UnknownCell", "board:\n#0x~a#\npiece:\n1\n",
                 "L.txt:2: unknown board cell 'x' in column 3 (use # island, ~ gap, . nothing, 0-9 "
                 "walker, a-j goal)"},
        BadBoard{"RaggedRows", "board:\n#0~a\n#~\npiece:\n1\n",
                 "L.txt:3: board row 2 has 2 cells, the first row has 4"},
        BadBoard{"WalkerWithoutGoal", "board:\n#1~a#\npiece:\n1\n",
                 "L.txt:2: walker 1 has no goal 'b'"},
        BadBoard{"BadPieceCell", "board:\n#0~a\npiece:\n1,2\n",
                 "L.txt:4: piece cell '2' is neither 0 nor 1"},
        BadBoard{"EmptyPiece", "board:\n#0~a\npiece:\n0,0\n",
                 "L.txt:3: the piece has no floor cell"},
        BadBoard{"NoPieces", "board:\n#0~a\n", "L.txt:3: no piece: section"},
        BadBoard{"NoBoard", "piece:\n1\n", "L.txt:3: no board: section"},
        BadBoard{"NoWalker", "board:\n#~a\npiece:\n1\n", "L.txt:1: the board has no walker (0-9)"},
        BadBoard{"StrayLine", "board:\n#0~a\n\nhello\n",
                 "L.txt:4: expected 'title:', 'board:' or 'piece:', found 'hello'"},
        // The file's own text is quoted with its control characters and stray bytes escaped.
        BadBoard{"ControlCharacters", "board:\n#0~a\n\n\x1b[2J\x07hi\xff\n",
                 "L.txt:4: expected 'title:', 'board:' or 'piece:', found '\\x1b[2J\\x07hi\\xff'"},
        BadBoard{"ControlCharacterCell",
                 "board:\n#0\x01"
                 "a\npiece:\n1\n",
                 "L.txt:2: unknown board cell '\\x01' in column 3 (use # island, ~ gap, . nothing, "
                 "0-9 walker, a-j goal)"},
        BadBoard{"SevenPieces",
                 "board:\n#0~a\npiece:\n1\npiece:\n1\npiece:\n1\npiece:\n1\npiece:\n1\npiece:"
                 "\n1\npiece:\n1\n",
                 "L.txt:15: more than 6 pieces"},
        BadBoard{"BoardTooWide", kBoardTooWide.c_str(),
                 "L.txt:1: the board is 66 cells wide; at most 64"},
        BadBoard{"BoardTooLong", kBoardTooLong.c_str(),
                 "L.txt:1: the board is 65 rows long; at most 64"},
        BadBoard{"TooManyWalkers", kTooManyWalkers.c_str(),
                 "L.txt:1: the board has 65 walkers; at most 64"},
        BadBoard{"TooManyGoals", kTooManyGoals.c_str(),
                 "L.txt:1: the board has 65 goals; at most 64"},
        BadBoard{"PieceTooWide", kPieceTooWide.c_str(),
                 "L.txt:4: the piece is 9 cells wide; at most 8"},
        BadBoard{"PieceTooLong", kPieceTooLong.c_str(),
                 "L.txt:3: the piece is 9 rows long; at most 8"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BoardSolver, FindsTheBridgeAndRefusesWhatDoesNotFit) {
    const LevelBoard board = ParseLevelBoard(kBridge, "Bridge.level");
    BoardSolver solver(board);
    // The 2 x 1 piece fits only exactly over the gap.
    ASSERT_EQ(solver.CandidateOrigins(0), (std::vector<engine::IVec2>{{-1, -8}}));
    const SolverReport report = solver.Solve();
    EXPECT_EQ(report.verdict, SolverVerdict::Solvable);
    ASSERT_TRUE(report.solution);
    EXPECT_EQ(report.solution->placements[0], engine::IVec2(-1, -8));
    EXPECT_FALSE(solver.AllWalkersArrive({{std::nullopt}}));
    EXPECT_FALSE(solver.AllWalkersArrive({{engine::IVec2{0, -8}}}));  // half over an island
}

TEST(BoardSolver, PiecesMayNotOverlapAndDecoysStayUnused) {
    // The gap takes exactly one of the two 1 x 1 pieces next to the 2 x 1 one.
    const LevelBoard board = ParseLevelBoard(R"(board:
#0~~~a#
piece:
1,1
piece:
1
piece:
1,1,1,1
)",
                                             "Share.txt");
    BoardSolver solver(board);
    const SolverReport report = solver.Solve(10);
    ASSERT_TRUE(report.solution);
    EXPECT_EQ(report.solution->placedCount(), 2);
    EXPECT_FALSE(report.solution->placements[2]);  // the decoy is too long for the gap
    EXPECT_TRUE(solver.CandidateOrigins(2).empty());
    EXPECT_FALSE(
        solver.AllWalkersArrive({{engine::IVec2{-2, -8}, engine::IVec2{-2, -8}, std::nullopt}}));
    EXPECT_EQ(report.solutionCount, 2);  // 2+1 or 1+2
    EXPECT_TRUE(report.exhaustive);
}

// A 40 x 40 gap between the walker's island and the goal's, and six pieces of one shape: too few
// cells to cross it, with a thousand places to try each (the search must see that at once).
std::string WideGap(const std::string& pieces) {
    std::string text = "board:\n0" + std::string(40, '~') + "a\n";
    for (int row = 1; row < 40; ++row) text += "#" + std::string(40, '~') + "#\n";
    for (int i = 0; i < 6; ++i) text += "piece:\n" + pieces + "\n";
    return text;
}

struct VerdictCase {
    const char* name;
    std::string text;
    SolverVerdict verdict;
    int piecesUsed;         // by the first solution
    int solutions;          // distinct solutions in which every placed piece is needed
    std::int64_t maxTried;  // placements the search may try at most
};

class BoardSolverVerdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(BoardSolverVerdicts, SayWhetherAndHowTheLevelIsSolved) {
    const VerdictCase& c = GetParam();
    const LevelBoard board = ParseLevelBoard(c.text, c.name);
    const BoardSolver solver(board);
    const SolverReport report = solver.Solve(100);
    EXPECT_EQ(report.verdict, c.verdict) << VerdictName(report.verdict);
    EXPECT_TRUE(report.exhaustive);
    EXPECT_EQ(report.solutionCount, c.solutions);
    EXPECT_LE(report.placementsTried, c.maxTried);
    ASSERT_EQ(report.solution.has_value(), c.piecesUsed >= 0);
    if (!report.solution) return;
    EXPECT_EQ(report.solution->placedCount(), c.piecesUsed);
    EXPECT_TRUE(solver.AllWalkersArrive(*report.solution));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardSolverVerdicts,
    ::testing::Values(
        VerdictCase{"TooShort", "board:\n#0~~~a#\npiece:\n1,1\n", SolverVerdict::Unsolvable, -1, 0,
                    0},
        VerdictCase{"NeedsNoPiece", "board:\n#0#a#\n~~~~~\npiece:\n1\n",
                    SolverVerdict::SolvableWithoutPieces, 0, 1, 0},
        // Pieces of one shape are interchangeable: filling the gap with them is one solution, not
        // two.
        VerdictCase{"TwinPieces", "board:\n#0~~a#\npiece:\n1\npiece:\n1\n", SolverVerdict::Solvable,
                    2, 1, 10},
        // The two-cell piece fits the far gap but is never needed: placing it there is no new
        // solution.
        VerdictCase{"IdleDecoy", "board:\n#0~a#~~\npiece:\n1\npiece:\n1,1\n",
                    SolverVerdict::Solvable, 1, 1, 10},
        // The walker goes to the first goal of its code, out over the gap, not to the one beside
        // it.
        VerdictCase{"FirstGoalOfTheCode", "board:\na~#0#a\npiece:\n1\n", SolverVerdict::Solvable, 1,
                    1, 10},
        // Each colour needs its own bridge: one piece is not enough, two are.
        VerdictCase{"TwoColoursOnePiece", "board:\n#0~a#\n.....\n#1~b#\npiece:\n1\n",
                    SolverVerdict::Unsolvable, -1, 0, 10},
        VerdictCase{"TwoColoursTwoPieces", "board:\n#0~a#\n.....\n#1~b#\npiece:\n1\npiece:\n1\n",
                    SolverVerdict::Solvable, 2, 1, 10},
        VerdictCase{"WideGapOfOneCellPieces", WideGap("1"), SolverVerdict::Unsolvable, -1, 0, 0},
        // Six six-cell bars: 36 cells for a 40-cell crossing.
        VerdictCase{"WideGapOfBars", WideGap("1,1,1,1,1,1"), SolverVerdict::Unsolvable, -1, 0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BoardSolver, GivesUpAtItsBudgetAndSaysTheLevelIsTooLargeToCheck) {
    const LevelBoard board = ParseLevelBoard(
        "board:\n#0~~~~a#\n#~~~~~~#\npiece:\n1\npiece:\n1\npiece:\n1\npiece:\n1\n", "Budget.txt");
    const SolverReport full = BoardSolver(board).Solve();
    ASSERT_EQ(full.verdict, SolverVerdict::Solvable);
    ASSERT_GT(full.placementsTried, 3);

    const SolverReport cut = BoardSolver(board, 3).Solve();
    EXPECT_EQ(cut.verdict, SolverVerdict::TooLargeToCheck);
    EXPECT_EQ(cut.placementsTried, 3);
    EXPECT_FALSE(cut.solution);
    EXPECT_FALSE(cut.exhaustive);
    EXPECT_STREQ(VerdictName(cut.verdict), "too large to check");

    // A search that found a solution before the budget ran out is solvable, counted partly.
    const SolverReport counting = BoardSolver(board, full.placementsTried).Solve(1000);
    EXPECT_EQ(counting.verdict, SolverVerdict::Solvable);
    EXPECT_FALSE(counting.exhaustive);
}

// What the editor writes reads back as the level it was read from, for every shipped level.
TEST(LevelDraft, EveryShippedLevelSurvivesTheEditorsReadAndWrite) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(MORVANE_SOURCE_DIR) / "assets/Resources/Levels")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        const LevelBoard board = ParseLevelBoard(text, "shipped");
        const LevelDraft draft = LevelDraft::FromText(text, "shipped");
        const std::string written = draft.ToText();
        const LevelBoard again = ParseLevelBoard(written, "written");
        EXPECT_EQ(again.title, board.title);
        EXPECT_EQ(again.cells, board.cells);
        EXPECT_EQ(again.width, board.width);
        ASSERT_EQ(again.walkers.size(), board.walkers.size());
        ASSERT_EQ(again.goals.size(), board.goals.size());
        ASSERT_EQ(again.pieceMaps.size(), board.pieceMaps.size());
        for (std::size_t p = 0; p < board.pieceMaps.size(); ++p) {
            EXPECT_EQ(PieceCellOffsets(again.pieceMaps[p]), PieceCellOffsets(board.pieceMaps[p]))
                << p;
        }
        // Comments stay, and a second round changes nothing.
        for (std::size_t at = text.find("//"); at != std::string::npos;
             at = text.find("//", at + 2)) {
            EXPECT_NE(written.find(text.substr(at, text.find('\n', at) - at)), std::string::npos);
        }
        EXPECT_EQ(LevelDraft::FromText(written, "written").ToText(), written);
        ++checked;
    }
    EXPECT_GE(checked, 50);
}

TEST(LevelDraft, PaintingResizingAndPieceCellsKeepTheBoardWellFormed) {
    LevelDraft draft(3, 2);
    EXPECT_EQ(draft.ToText(), "board:\n~~~\n~~~\n");
    EXPECT_TRUE(draft.Paint(0, 0, '0'));
    EXPECT_FALSE(draft.Paint(0, 0, '0'));  // already so
    EXPECT_FALSE(draft.Paint(3, 0, '#'));  // outside
    EXPECT_FALSE(draft.Paint(1, 0, 'x'));  // no such cell
    EXPECT_TRUE(draft.Resize(4, 1));
    EXPECT_EQ(draft.At(0, 0), '0');
    EXPECT_EQ(draft.At(3, 0), '~');
    EXPECT_TRUE(draft.Resize(0, -4));  // clamped to one cell
    EXPECT_EQ(draft.width(), 1);
    EXPECT_EQ(draft.height(), 1);
    EXPECT_FALSE(draft.Resize(1, 1));
    EXPECT_EQ(draft.pieceCount(), 0);
    draft.TogglePieceCell(2, 3, 1);
    draft.TogglePieceCell(2, 4, 2);
    EXPECT_EQ(draft.pieceCount(), 1);
    // Up to its last row and column with a cell: the empty ones before them place its origin.
    EXPECT_NE(draft.ToText().find("piece:\n0,0,0,0,0\n0,0,0,1,0\n0,0,0,0,1\n"), std::string::npos)
        << draft.ToText();
}
