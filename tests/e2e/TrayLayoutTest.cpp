// The tray and the framing, seen on screen: for boards and piece sets of every size and for
// portrait, square and landscape screens, every piece in its start slot lies inside the screen,
// keeps clear of the others, and each row of the tray sits centred under the board, which is on
// screen below the labels.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game/GameSession.h"
#include "engine/assets/Resources.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "src/Prototype/Manager.h"
#include "src/Puzzle/Floor.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/LevelBoard.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

using Quad = std::array<Vec2, 4>;

// Sizes are in pixels; the name becomes the first part of the test's name.
struct ScreenSize {
    const char* name;
    int width, height;
};
// Each string is one piece's map: rows split by newlines, cells by commas.
struct PieceSet {
    const char* name;
    std::vector<std::string> maps;
};
struct Board {
    const char* name;
    std::vector<std::string> rows;
};
// Holds copies of its three parts, so a case stays valid after the temporary list from PieceSets()
// is gone.
struct TrayCase {
    ScreenSize screen;
    PieceSet pieces;
    Board board;
};

const ScreenSize kScreens[] = {{"Portrait", 540, 960},
                               {"TallPhone", 540, 1170},
                               {"Square", 800, 800},
                               {"Landscape", 960, 540}};

// 5x1, 16x3 and 9x10 cells. The first row of each is the far edge of the board, and all rows of
// one board have the same length.
const Board kBoards[] = {
    {"Small", {"#0~a#"}},
    {"Wide", {"#0####~~~~#####a", "################", "######~~~~######"}},
    {"Tall",
     {"#0##~~##a", "####~~###", "####~~###", "####~~###", "####~~###", "####~~###", "####~~###",
      "####~~###", "####~~###", "####~~###"}},
};

std::vector<PieceSet> PieceSets() {
    std::vector<PieceSet> sets;
    // One to six single cells: four or more spill into a second row of the tray, as a row holds
    // three.
    for (int count = 1; count <= 6; ++count) {
        sets.push_back({count == 1   ? "OneCell"
                        : count == 2 ? "TwoCells"
                        : count == 3 ? "ThreeCells"
                        : count == 4 ? "FourCells"
                        : count == 5 ? "FiveCells"
                                     : "SixCells",
                        std::vector<std::string>(static_cast<std::size_t>(count), "1")});
    }
    sets.push_back({"ThreeTrominoes", std::vector<std::string>(3, "1,1,1")});
    sets.push_back({"SixFourBars", std::vector<std::string>(6, "1,1,1,1")});
    sets.push_back({"SixSquares", std::vector<std::string>(6, "1,1,1\n1,1,1\n1,1,1")});
    // Pieces of very different extents share the first row, and the fourth, six cells wide, has
    // the second row to itself.
    sets.push_back({"TallWideAndBent", {"1\n1\n1\n1\n1", "1,1,1,1,1", "1,0\n1,1", "1,1,1,1,1,1"}});
    sets.push_back({"GrandFinale", {"1,1,1,1", "1,1,1,1", "1", "1\n1\n1", "1,1\n1,1", "1,1,1"}});
    return sets;
}

// Pairs each screen with each piece set, 4 x 11 = 44 cases. The board index runs on across
// screens, so a set does not always meet the same board: OneCell gets Small on Portrait, but index
// 11 % 3 = 2, Tall, on TallPhone.
std::vector<TrayCase> Cases() {
    std::vector<TrayCase> cases;
    std::size_t board = 0;
    for (const ScreenSize& screen : kScreens) {
        for (const PieceSet& set : PieceSets())
            cases.push_back({screen, set, kBoards[board++ % std::size(kBoards)]});
    }
    return cases;
}

// Writes the case as a level file: a "board:" section, then one "piece:" section per map, in the
// order the pieces are later indexed.
std::string LevelText(const TrayCase& c) {
    std::string text = "board:\n";
    for (const std::string& row : c.board.rows) text += row + "\n";
    for (const std::string& map : c.pieces.maps) text += "piece:\n" + map + "\n";
    return text;
}

// Needs a main camera, so it works only while the session's scene is up. Depth is dropped.
Vec2 OnScreen(Vec3 world) {
    const Vec3 p = Camera::Main()->WorldToScreenPoint(world);
    return {p.x, p.y};
}

// The corners go round the cell in order, so entries i and (i + 1) % 4 always form a side. Entries
// 0 and 1 are the side with the smaller z.
Quad CellQuad(Vec3 centre) {
    return {OnScreen(centre + Vec3(-0.5f, 0, -0.5f)), OnScreen(centre + Vec3(0.5f, 0, -0.5f)),
            OnScreen(centre + Vec3(0.5f, 0, 0.5f)), OnScreen(centre + Vec3(-0.5f, 0, 0.5f))};
}

// Projects p onto the line and clamps to the ends. For p = (5,4), a = (0,0), b = (2,0), t is 10 /
// 4 = 2.5, clamped to 1, so the distance is measured to (2,0) and is 5. The points a and b must
// differ, or the division is by zero.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
    return glm::distance(p, a + ab * t);
}

// Whether the line a-b separates the quads (both wholly on opposite sides or touching).
bool Separates(const Quad& edges, std::size_t i, const Quad& other) {
    const Vec2 a = edges[i], b = edges[(i + 1) % 4];
    const Vec2 normal{b.y - a.y, a.x - b.x};
    // The sum's sign tells which side of the edge its own quad lies on, so the test works for
    // either winding of the corners.
    float ownSide = 0;
    for (const Vec2& p : edges) ownSide += glm::dot(p - a, normal);
    for (const Vec2& p : other) {
        // A product of exactly 0 is a point on the line, which counts as touching and not as
        // crossing.
        if (glm::dot(p - a, normal) * ownSide > 0) return false;
    }
    return true;
}

// Screen distance between two convex quads; 0 when they overlap.
float QuadDistance(const Quad& a, const Quad& b) {
    // Two convex shapes are apart exactly when a side of one of them separates them, so eight
    // sides settle it.
    bool apart = false;
    for (std::size_t i = 0; i < 4 && !apart; ++i) apart = Separates(a, i, b) || Separates(b, i, a);
    if (!apart) return 0;
    // Between separate convex quads the shortest gap always starts at a corner of one of them, so
    // corners against sides, both ways round, is enough.
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < 4; ++i) {
        for (const Vec2& p : b) best = std::min(best, SegmentDistance(p, a[i], a[(i + 1) % 4]));
        for (const Vec2& p : a) best = std::min(best, SegmentDistance(p, b[i], b[(i + 1) % 4]));
    }
    return best;
}

class Tray : public ::testing::TestWithParam<TrayCase> {};

}  // namespace

TEST_P(Tray, EveryPieceIsOnScreenClearOfTheOthersAndEachRowCentredUnderTheBoard) {
    const TrayCase& c = GetParam();
    testing_support::TempDirectory data;
    testing_support::TempDirectory resources;
    // Kept so the root can be put back at the end; the root is global and other tests read it.
    const std::filesystem::path shipped = Resources::Root();
    // Works on a copy, as the Levels folder is replaced next and the shipped one must stay as it
    // is.
    std::filesystem::copy(shipped, resources.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(resources.path() / "Levels");
    std::filesystem::create_directories(resources.path() / "Levels");
    // The temporary stream closes at the end of this statement, so the level is fully on disk
    // before the session loads it.
    std::ofstream(resources.path() / "Levels" / "Level01.level") << LevelText(c);
    Resources::SetRoot(resources.path());
    HostOptions options;
    options.headless = true;
    options.dataDirectory = data.path().string();
    options.fresh = true;
    {
        // The inner scope destroys the host, then the session, before the resource root is
        // switched back.
        game::GameSession session(options);
        HeadlessHost host(session.world(), options);
        Screen::SetSize(c.screen.width, c.screen.height);
        ASSERT_TRUE(host.RunUntil(
            [&] { return session.manager().state() == Olvarn::Prototype::Manager::State::Game; },
            120));
        auto& level = dynamic_cast<MorvanePuzzle::Level&>(*session.manager().currentLevel());
        // Stops here on a mismatch, since the row checks below index pieces by their place in the
        // case.
        ASSERT_EQ(level.morvanes().size(), c.pieces.maps.size());
        const auto width = static_cast<float>(c.screen.width),
                   height = static_cast<float>(c.screen.height);

        // The board: on screen, under the labels' band, centred.
        const MorvanePuzzle::LevelBoard board =
            MorvanePuzzle::ParseLevelBoard(LevelText(c), "case");
        // CellWorldX and CellWorldZ give a cell's lower edge, hence the + 1 for the right and far
        // edges. Row 0 has the largest z.
        const float boardLeft = static_cast<float>(board.CellWorldX(0));
        const float boardRight = static_cast<float>(board.CellWorldX(board.width - 1) + 1);
        const float boardNear = static_cast<float>(board.CellWorldZ(board.height - 1));
        const float boardFar = static_cast<float>(board.CellWorldZ(0) + 1);
        // Converts 108 canvas units to pixels; at a scale factor of 0.5 the band is 54 pixels
        // high.
        const float labels = 108 * session.world().FindObjectOfType<Canvas>()->scaleFactor();
        float screenLeft = width, screenRight = 0;
        // The near corners are taken one unit lower, so the board's depth at its front counts too.
        for (const Vec3 corner :
             {Vec3(boardLeft, 0, boardFar), Vec3(boardRight, 0, boardFar),
              Vec3(boardLeft, -1, boardNear), Vec3(boardRight, -1, boardNear)}) {
            const Vec2 p = OnScreen(corner);
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, width);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.y, height - labels) << "the board reaches under the labels";
            screenLeft = std::min(screenLeft, p.x);
            screenRight = std::max(screenRight, p.x);
        }

        // Each piece: its cells on screen; no cell of another piece within half a cell.
        std::vector<std::vector<Quad>> cells;
        // Becomes the narrowest cell on screen, which keeps the gap limit below in proportion to
        // the screen.
        float cellWidth = width;
        for (const auto& piece : level.morvanes()) {
            auto& quads = cells.emplace_back();
            for (const auto& floor : piece->floors()) {
                const Quad q = CellQuad(floor->transform().position());
                for (const Vec2& p : q) {
                    EXPECT_TRUE(p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height)
                        << piece->sceneObject().name() << " leaves the screen at " << p.x << ","
                        << p.y;
                    screenLeft = std::min(screenLeft, p.x);
                    screenRight = std::max(screenRight, p.x);
                }
                cellWidth = std::min(cellWidth, glm::distance(q[0], q[1]));
                quads.push_back(q);
            }
        }
        for (std::size_t a = 0; a < cells.size(); ++a) {
            for (std::size_t b = a + 1; b < cells.size(); ++b) {
                float closest = std::numeric_limits<float>::max();
                for (const Quad& qa : cells[a]) {
                    for (const Quad& qb : cells[b])
                        closest = std::min(closest, QuadDistance(qa, qb));
                }
                // With a narrowest cell of 40 pixels, two pieces must be at least 20 apart.
                EXPECT_GE(closest, 0.5f * cellWidth)
                    << "pieces " << a << " and " << b << " nearly touch";
            }
        }
        // Compares the left and right margins around board and pieces together; on a 540 pixel
        // screen they may differ by 16.2.
        EXPECT_NEAR(screenLeft, width - screenRight, 0.03f * width) << "not centred on screen";

        // Rows: pieces sharing a start z, their cells centred on the board's centre.
        const float centre = (boardLeft + boardRight) / 2;
        // Rows are filled three at a time: four pieces give row 0 with pieces 0 to 2 and row 1
        // with piece 3.
        for (std::size_t row = 0; row * 3 < level.morvanes().size(); ++row) {
            float left = std::numeric_limits<float>::max(), right = -left;
            const std::size_t end = std::min(level.morvanes().size(), row * 3 + 3);
            for (std::size_t i = row * 3; i < end; ++i) {
                for (const auto& floor : level.morvanes()[i]->floors()) {
                    // Positions are cell centres, so half a cell is added on each side to get the
                    // row's true extent.
                    left = std::min(left, floor->transform().position().x - 0.5f);
                    right = std::max(right, floor->transform().position().x + 0.5f);
                }
                EXPECT_EQ(level.morvanes()[i]->transform().position().z,
                          level.morvanes()[row * 3]->transform().position().z);
            }
            EXPECT_NEAR((left + right) / 2, centre, 1e-4f) << "row " << row;
        }
    }
    // Both settings are global and would otherwise carry over into the next test.
    Resources::SetRoot(shipped);
    Screen::Reset();
}

// Names come out like Portrait_OneCell_Small. GoogleTest wants them unique and made of letters,
// digits and underscores; screen and piece set alone already make them unique.
INSTANTIATE_TEST_SUITE_P(Cases, Tray, ::testing::ValuesIn(Cases()), [](const auto& row) {
    return std::string(row.param.screen.name) + "_" + row.param.pieces.name + "_" +
           row.param.board.name;
});
