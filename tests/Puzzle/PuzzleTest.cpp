// Pieces, walkers, goals, the level's set-up and the preview, in a world of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/game/GameSession.h"
#include "engine/assets/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "src/Puzzle/CodeMark.h"
#include "src/Puzzle/Goal.h"
#include "src/Puzzle/GroundMesh.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/LevelBuilder.h"
#include "src/Puzzle/LevelLook.h"
#include "src/Puzzle/LevelTheme.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"
#include "src/Puzzle/MorvanePreview.h"
#include "src/Puzzle/Mover.h"
#include "src/Puzzle/PuzzleLayers.h"
#include "src/Toolkit/Core/Utils.h"
#include "src/Toolkit/Core/VividColor.h"

using namespace engine;
using namespace MorvanePuzzle;

namespace {

// One parser case: the map text and what it must turn into. The name doubles as the test's suffix
// in the report, so it must hold only letters, digits or underscores.
struct MapCase {
    const char* name;
    const char* text;
    int width;
    int height;
    // Listed row by row and left to right within a row. The test collects cells in the same order
    // and compares whole vectors, so a right set in another order fails.
    std::vector<IVec2> floors;  // (x, row)
};

class CellMap : public ::testing::TestWithParam<MapCase> {};

// Compares the size and the full list of floor cells, so a cell too many fails as surely as a
// missing one.
TEST_P(CellMap, ParsesWidthHeightAndFloors) {
    const auto map = Morvane::GenerateMap(GetParam().text);
    EXPECT_EQ(map.width(), GetParam().width);
    EXPECT_EQ(map.height(), GetParam().height);
    std::vector<IVec2> floors;
    // Rows run outside and columns inside, which gives the order the expected lists are written
    // in.
    for (int r = 0; r < map.height(); ++r) {
        for (int x = 0; x < map.width(); ++x) {
            if (map(x, r)) floors.push_back({x, r});
        }
    }
    EXPECT_EQ(floors, GetParam().floors);
}

// Each case pins one rule of the text format. In "1,1\r\n1,1" the second cell of row 0 reads
// "1\r", which is not exactly "1", so (1, 0) is absent from the floors. In " 1,1 ,01,1" only the
// fourth entry is a bare "1", which leaves (3, 0). A final line feed opens a third, empty row, and
// empty text still gives a map of 1 x 1 without a floor.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellMap,
    ::testing::Values(
        MapCase{"UpsideDownT", "1,1,1\n0,1,0", 3, 2, {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},
        MapCase{
            "TrailingLineFeedAddsARow", "1,1,1\n0,1,0\n", 3, 3, {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},
        MapCase{"CarriageReturnsSpoilTheLastCell", "1,1\r\n1,1", 2, 2, {{0, 0}, {0, 1}, {1, 1}}},
        MapCase{"LongerRowWidensTheMap", "1\n1,0,1", 3, 2, {{0, 0}, {0, 1}, {2, 1}}},
        MapCase{"OnlyExactOnesCount", " 1,1 ,01,1", 4, 1, {{3, 0}}},
        MapCase{"EmptyText", "", 1, 1, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// A world with the game's types, layers and templates, and a few ground cells.
struct PuzzleWorld : ::testing::Test {
    World world;

    // GoogleTest runs this once before the first test of the suite, while each test gets a fresh
    // world of its own.
    static void SetUpTestSuite() { game::GameSession::RegisterTypes(); }

    // Makes a block of ground from the centre of its upper face, so tests can state the height a
    // piece would meet. The layer's name also serves as the object's name.
    SceneObject& Ground(const char* layer, Vec3 top, Vec3 size = {1, 1, 1}) {
        SceneObject& cell = world.CreateObject(layer);
        cell.SetLayer(PuzzleLayers::Layer(layer));
        // The box is centred on its object, hence the shift down by half its height: a top at y
        // -0.6 with a height of 1 puts the centre at -1.1 and the underside at -1.6.
        cell.transform().SetPosition(top - Vec3(0, size.y / 2, 0));
        cell.AddComponent<BoxCollider>().SetSize(size);
        return cell;
    }
    // Gives a copy of the floor template, so moving or destroying it leaves the template as it
    // was. The position is the centre of the cell in x and z.
    Floor& NewFloor(Vec3 position) {
        Floor& floor =
            world.Instantiate(*Resources::LoadTemplate("Puzzle/Floor")->GetComponent<Floor>());
        floor.transform().SetPosition(position);
        return floor;
    }
    // Lays out the cells first and then moves the piece, whose cells are its children and follow.
    // The position is the low x and z corner of the layout, not its middle: a cell of column 0
    // lies half a unit in from it.
    Morvane& NewPiece(const char* map, Vec3 position) {
        Morvane& piece =
            world.Instantiate(*Resources::LoadTemplate("Puzzle/Morvane")->GetComponent<Morvane>());
        piece.PlaceFloors(map);
        piece.transform().SetPosition(position);
        return piece;
    }
    // Steps of a sixtieth of a second; 60 calls make one second of game time.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.RunFrame(1.f / 60);
    }
    // A copy of the level made from `text`, initialised by a puzzle manager.
    Level& InitLevel(const char* text, const char* name) {
        // The name goes to the parser as well as to the builder. What the builder returns is a
        // template, and the level handed to the test is a copy instantiated from it.
        SceneObject& levelTemplate = LevelBuilder::Build(world, ParseLevelBoard(text, name), name);
        auto& manager = world.CreateObject("Manager").AddComponent<Manager>();
        auto& level = world.Instantiate(*levelTemplate.GetComponent<Level>());
        // Init comes last, as it needs a puzzle manager. Tests read pieces, walkers and goals from
        // the level after this call.
        level.Init(manager);
        return level;
    }
};

}  // namespace

// Five columns side by side, each a different stack of things below the probe. What counts is the
// first thing met on the way down, and a column with nothing in it refuses the floor too.
TEST_F(PuzzleWorld, AFloorFitsOnlyWhereTheNearestGroundBelowIsAGap) {
    // Gaps have their top at -0.6 here and islands at 0, so a gap is the lower of the two kinds of
    // ground.
    Ground(PuzzleLayers::kArea, {0.5f, -0.6f, 0.5f});
    Ground(PuzzleLayers::kIsland, {1.5f, 0, 0.5f});
    Ground(PuzzleLayers::kArea, {2.5f, -0.6f, 0.5f});
    // This top lies at -3, well under the gap's underside at -1.6 in the same column, so the gap
    // is met first and the cell still fits.
    Ground(PuzzleLayers::kIsland, {2.5f, -3, 0.5f});  // further down: does not count
    Ground(PuzzleLayers::kArea, {3.5f, -0.6f, 0.5f});
    // Sits at y 0 above the gap of its column, so the probe meets this cell before it meets the
    // gap.
    Floor& other = NewFloor({3.5f, 0, 0.5f});  // another piece's cell already there
    (void)other;
    struct Case {
        const char* name;
        float x;
        bool fits;
    } cases[] = {{"gap", 0.5f, true},
                 {"island", 1.5f, false},
                 {"gapAboveIsland", 2.5f, true},
                 {"overAnotherCell", 3.5f, false},
                 {"hole", 6.5f, false}};
    for (const Case& c : cases) {
        // The probe starts at y 1, above islands and the other cell at y 0, so whatever its column
        // holds lies below it.
        Floor& floor = NewFloor({c.x, 1, 0.5f});
        EXPECT_EQ(floor.CanPlace(), c.fits) << c.name;
        // Asking must leave the floor's own collider switched on, whatever the answer, or the cell
        // could no longer be pressed or found by a later query.
        EXPECT_TRUE(floor.sceneObject().GetComponent<Collider>()->enabled()) << c.name;
        // The probe goes before the next case, so two probes never stand in the world together.
        world.Destroy(floor.sceneObject());
    }
}

// A piece's answer is the "and" of its cells' answers, with the usual result for an empty set: no
// cells, no refusal.
TEST_F(PuzzleWorld, APieceFitsWhenEveryCellDoesAndOneWithoutCellsAlways) {
    // Gaps under columns 0 and 1, and an island under column 2.
    for (float x : {0.5f, 1.5f}) Ground(PuzzleLayers::kArea, {x, -0.6f, 0.5f});
    Ground(PuzzleLayers::kIsland, {2.5f, 0, 0.5f});
    EXPECT_TRUE(NewPiece("1,1", {0, 0, 0}).CanPlace());
    // The cells stand at x 1.5 and 2.5. The second is over the island, and one refused cell is
    // enough to refuse the piece.
    Morvane& overIsland = NewPiece("0,1,1", {0, 0, 0});
    EXPECT_FALSE(overIsland.CanPlace());
    // There is no ground at all at (40, 40), where a single real cell would be refused. A map of
    // zeros makes no cell that could fail.
    EXPECT_TRUE(NewPiece("0,0", {40, 0, 40}).CanPlace());
}

// Checks where cells go, how large the pick box is, and which collider is on before and after
// placing.
TEST_F(PuzzleWorld, PieceLaysOutItsCellsAndCoversAtLeastThreeByThree) {
    Morvane& piece = NewPiece("1,1,1\n0,1,0", {10, 0, 10});
    ASSERT_EQ(piece.floors().size(), 4u);
    // Row 0 of the text is the far row, as z grows away from the last line. With two rows, row 0
    // gets z = 2 - 0 - 0.5 = 1.5 and row 1 gets 0.5; x is the column plus a half.
    EXPECT_EQ(piece.floors()[0]->transform().localPosition(), Vec3(0.5f, 0, 1.5f));
    EXPECT_EQ(piece.floors()[3]->transform().localPosition(), Vec3(1.5f, 0, 0.5f));
    // The map is 3 wide but only 2 deep, yet the box must reach z 13, three units from the piece's
    // corner at 10. The small allowance is for rounding of floats.
    const Bounds box = piece.bounds();
    EXPECT_LE(box.min().x, 10.f);
    EXPECT_GE(box.max().x, 13.f - 1e-4f);
    EXPECT_GE(box.max().z, 13.f - 1e-4f);
    auto* own = piece.sceneObject().GetComponent<BoxCollider>();
    // Placing switches the piece's own large box off, and Restore must bring it back along with
    // the flag. Otherwise a piece taken back could not be picked up by its box.
    piece.OnPlace({10, 0, 10});
    EXPECT_TRUE(piece.isPlace());
    EXPECT_FALSE(own->enabled());  // only the cells stay pressable
    piece.Restore();
    EXPECT_FALSE(piece.isPlace());
    EXPECT_TRUE(own->enabled());
}

// The wait grows with the distance from the drop point: three units give 0.3 s. The checks stand
// just before and just after that moment, at frames 17 and 21 of 60 a second.
TEST_F(PuzzleWorld, TheBounceOfACellThreeUnitsAwayStartsAfterThreeTenthsOfASecond) {
    Floor& floor = NewFloor({3.5f, 0, 0.5f});
    // The bounce is read on the floor's first child, in local coordinates, and compared with the
    // pose it had before Play.
    Transform& root = floor.transform().GetChild(0);
    const Vec3 rest = root.localPosition();
    // In x and z the points are 3 apart. If the height of 5 counted, the distance would be about
    // 5.8, and the cell would still be at rest at 0.35 s, where the test wants it raised.
    floor.Play({0.5f, 5, 0.5f});  // the drop point's height does not count
    Frames(17);                   // 0.283 s
    EXPECT_EQ(root.localPosition(), rest);
    Frames(4);  // 0.35 s
    EXPECT_GT(root.localPosition().y, rest.y);
    // By 81 frames, or 1.35 s, the bounce is over and the cell must be back where it began, so
    // repeated bounces do not add up to a drift.
    Frames(60);
    EXPECT_LT(glm::distance(root.localPosition(), rest), 1e-4f);
}

// Goal and walker are set up by hand against a bare level, without a board, so nothing but their
// templates and Init shapes them.
TEST_F(PuzzleWorld, AGoalTakesItsCodesColourAndAWalkerIgnoresWhatIsNotAGoal) {
    SceneObject& levelObject = world.CreateObject("Level");
    auto& level = levelObject.AddComponent<Level>();
    Goal& goal = world.Instantiate(*Resources::LoadTemplate("Puzzle/Goal")->GetComponent<Goal>());
    // No board gives this goal a code. It keeps the one its template carries, for which the pad
    // must come out red once Init has run.
    goal.Init(level);
    auto* pad = goal.transform().Find("Marker/Pad")->sceneObject().GetComponent<Renderer>();
    EXPECT_EQ(pad->materials().front()->color(), Olvarn::VividColor::red());

    Mover& mover =
        world.Instantiate(*Resources::LoadTemplate("Puzzle/Mover")->GetComponent<Mover>());
    mover.Init(level);
    SceneObject& otherGoal = world.CreateObject("Other");
    // It has a collider but no Goal component. Meeting it must neither hide the walker nor
    // complete it.
    otherGoal.AddComponent<BoxCollider>();
    mover.OnTriggerBegin(*otherGoal.GetComponent<Collider>());  // not a goal
    EXPECT_TRUE(mover.sceneObject().activeSelf());
    EXPECT_FALSE(mover.isComplete());
}

// There are four colours, so codes wrap round: 5 mod 4 = 1, the second colour, which is blue. The
// goal still reports code 5, as only the colour wraps and not the code itself.
TEST_F(PuzzleWorld, CodeFiveTakesTheSecondOfFourColours) {
    // Digits are walkers and letters are goals, counted from "a" as code 0, so "f" is the goal for
    // walker 5.
    Level& level = InitLevel("board:\n5f\npiece:\n1\n", "Five");
    ASSERT_EQ(level.goals().size(), 1u);
    EXPECT_EQ(level.goals()[0]->code(), 5);
    auto* pad =
        level.goals()[0]->transform().Find("Marker/Pad")->sceneObject().GetComponent<Renderer>();
    EXPECT_EQ(pad->materials().front()->color(), Olvarn::VividColor::blue());
    // The walker's body must take the same colour as the goal's pad, since the colour shows the
    // player which two belong together.
    auto* body = level.movers()[0]
                     ->transform()
                     .Find("Model/Capsule")
                     ->sceneObject()
                     .GetComponent<Renderer>();
    EXPECT_EQ(body->materials().front()->color(), Olvarn::VividColor::blue());
}

// The board is filled in directly rather than parsed, which allows a goal without a walker of its
// code. The triggers are called by hand, so no physics step or walking takes part.
TEST_F(PuzzleWorld, AWalkerCompletesOnlyOnAGoalOfItsOwnCode) {
    LevelBoard board;
    board.width = 3;
    board.height = 1;
    board.cells.assign(3, BoardCell::Island);
    // Each entry is the code, then the column, then the row: one walker of code 2 at column 0,
    // with goals of code 1 at column 1 and code 2 at column 2.
    board.walkers = {{2, 0, 0}};
    board.goals = {{1, 1, 0}, {2, 2, 0}};
    board.pieceMaps = {"1"};
    SceneObject& levelTemplate = LevelBuilder::Build(world, board, "Codes");
    auto& manager = world.CreateObject("Manager").AddComponent<Manager>();
    auto& level = world.Instantiate(*levelTemplate.GetComponent<Level>());
    level.Init(manager);
    Mover& walker = *level.movers()[0];
    // A goal of another code must change nothing: the walker stays visible and unfinished.
    walker.OnTriggerBegin(*level.goals()[0]->sceneObject().GetComponent<Collider>());  // code 1
    EXPECT_TRUE(walker.sceneObject().activeSelf());
    EXPECT_FALSE(walker.isComplete());
    // On its own goal the walker is completed and its object is switched off, both within the
    // call.
    walker.OnTriggerBegin(*level.goals()[1]->sceneObject().GetComponent<Collider>());  // code 2
    EXPECT_FALSE(walker.sceneObject().activeSelf());
    EXPECT_TRUE(walker.isComplete());
    // Retry has to undo both effects, or a restarted level would lack the walkers that had already
    // arrived.
    walker.Retry();
    EXPECT_TRUE(walker.sceneObject().activeSelf());
    EXPECT_FALSE(walker.isComplete());
}

// A level starts with at most six pieces; a seventh map in the board is left without one. The
// positions also show how the tray is laid out for pieces smaller than their pick boxes.
TEST_F(PuzzleWorld, SevenCellMapsMakeSixPiecesInTheirStartSlots) {
    LevelBoard board;
    board.width = board.height = 1;
    board.cells = {BoardCell::Island};
    board.walkers = {{0, 0, 0}};
    board.goals = {{0, 0, 0}};
    // One map more than there are start slots.
    board.pieceMaps.assign(7, "1");
    SceneObject& levelTemplate = LevelBuilder::Build(world, board, "Seven");
    SceneObject& managerObject = world.CreateObject("Manager");
    auto& manager = managerObject.AddComponent<Manager>();
    auto& level = world.Instantiate(*levelTemplate.GetComponent<Level>());
    level.Init(manager);
    ASSERT_EQ(level.morvanes().size(), 6u);
    // Single cells, each reaching 3 x 3 with its pick box, in rows of three a gap apart, centred
    // under the board's one cell (x 0..1), the tray two units below its near edge (z -8).
    const Vec3 slots[] = {{-4, 0, -13}, {0, 0, -13}, {4, 0, -13},
                          {-4, 0, -17}, {0, 0, -17}, {4, 0, -17}};
    // Spacing goes by the reach, 3 + 1 = 4 from piece to piece, but centring goes by the cells:
    // they run from x -4 to 5, whose middle is 0.5, the middle of the board's cell. The ASSERT
    // above keeps the index within the list.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(level.morvanes()[i]->transform().position(), slots[i]) << i;
    // Another manager than the puzzle's is refused.
    SceneObject& plain = world.CreateObject("Plain");
    // A second copy from the same template, so the refusal is tested on a level that has not been
    // initialised before.
    auto& other = world.Instantiate(*levelTemplate.GetComponent<Level>());
    EXPECT_THROW(other.Init(plain.AddComponent<Olvarn::Prototype::Manager>()), InvalidCastError);
}

// Prepares one preview for a piece of three cells and then for one of five. The second call must
// keep the three sprites and add two, not drop them or make five more.
TEST_F(PuzzleWorld, APreviewReusesItsSpritesAndMakesOnlyTheMissingOnes) {
    MorvanePreview& preview = world.Instantiate(
        *Resources::LoadTemplate("Puzzle/MorvanePreview")->GetComponent<MorvanePreview>());
    Morvane& three = NewPiece("1,1,1", {0, 0, 0});
    Morvane& five = NewPiece("1,1,1,1,1", {0, 0, 4});
    preview.Prepare(three);
    ASSERT_EQ(preview.activeSprites().size(), 3u);
    // A copy of the handles, because the next Prepare changes the preview's own list.
    const std::vector<Handle<SpriteRenderer>> first = preview.activeSprites();
    for (const auto& sprite : first) EXPECT_FALSE(sprite->enabled());  // hidden until a drag
    preview.Prepare(five);
    ASSERT_EQ(preview.activeSprites().size(), 5u);
    // Five in use, not 3 + 5 = 8: the pool's count would show sprites taken afresh while the old
    // ones were never given back.
    EXPECT_EQ(preview.pool().GetUsedList().size(), 5u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Each earlier sprite must appear exactly once. Zero would mean it was replaced, two that
        // it was handed out for two cells.
        EXPECT_TRUE(std::count(preview.activeSprites().begin(), preview.activeSprites().end(),
                               first[i]) == 1);
    }
    // Over its floor, on the preview's lifted plane.
    const Vec3 sprite = preview.activeSprites()[4]->transform().position();
    // The fifth cell of the piece at (0, 0, 4) stands at x 4.5 and z 4.5, and its sprite must
    // share both.
    const Vec3 floor = five.floors()[4]->transform().position();
    EXPECT_EQ(Vec2(sprite.x, sprite.z), Vec2(floor.x, floor.z));
    // The sprite's own height is zero, so the lift over the floor comes from what it hangs under.
    // Moving single sprites up would break this.
    EXPECT_EQ(preview.activeSprites()[4]->transform().localPosition().y, 0);
    EXPECT_GT(sprite.y, floor.y);
}

TEST(TraySlots, PiecesOfThreeByThreeInFullRowsKeepTheLongStandingSlots) {
    // Cells and reach are the same here, so centring by cells and spacing by reach give one and
    // the same layout.
    const Level::TrayPiece square{
        .cellsMin = {0, 0}, .cellsMax = {3, 3}, .reachMin = {0, 0}, .reachMax = {3, 3}};
    // A row is 3 + 1 + 3 + 1 + 3 = 11 wide, so around x 0 it begins at -5.5 and steps by 4. Slots
    // are low corners: the first row lies at -10 - 3 = -13, and the next a gap and a piece lower,
    // at -17.
    const std::vector<Vec3> slots =
        Level::TraySlots(std::vector<Level::TrayPiece>(6, square), 0, -10);
    const Vec3 expected[] = {{-5.5f, 0, -13}, {-1.5f, 0, -13}, {2.5f, 0, -13},
                             {-5.5f, 0, -17}, {-1.5f, 0, -17}, {2.5f, 0, -17}};
    ASSERT_EQ(slots.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(slots[i], expected[i]) << i;
}

// Codes 0 to 4 on one board: each walker's mark has its goal's shape, the four shapes of codes 0
// to 3 are all different, and code 4 starts them again, as the colours do.
TEST_F(PuzzleWorld, WalkersAndGoalsOfDifferentCodesCarryDifferentMarks) {
    Level& level = InitLevel("board:\n01234\nabcde\npiece:\n1\n", "Marks");
    // What a player can tell apart: the primitive and how it is turned. The same primitive at
    // another angle counts as a different mark.
    struct Shape {
        PrimitiveType primitive;
        Vec3 euler;
        bool operator==(const Shape& other) const {
            // Angles are compared by plain difference in degrees with a little room for rounding,
            // so 0 and 360 would count as different.
            return primitive == other.primitive && glm::length(euler - other.euler) < 0.01f;
        }
    };
    // Works for walkers and goals alike, as both carry the mark somewhere among their children.
    // Without one it records a failure and returns an empty shape, so the test goes on to the
    // other codes.
    auto shapeOf = [](const Component& coded) {
        auto* mark = coded.sceneObject().GetComponentInChildren<CodeMark>();
        EXPECT_NE(mark, nullptr) << coded.sceneObject().name();
        if (!mark) return Shape{PrimitiveType::None, {}};
        auto* renderer = mark->sceneObject().GetComponent<MeshRenderer>();
        return Shape{renderer->primitive(), mark->transform().localEulerAngles()};
    };
    // Indexed by code; the five walkers on the board have codes 0 to 4 and so fill every place.
    std::vector<Shape> byCode(5);
    for (const auto& walker : level.movers()) {
        // The result is used without a check for the end of the list, which holds because the
        // board has a goal for each walker's code. Keep the two rows of the board in step.
        const Goal& goal =
            **std::find_if(level.goals().begin(), level.goals().end(),
                           [&](const auto& g) { return g->code() == walker->code(); });
        byCode[static_cast<std::size_t>(walker->code())] = shapeOf(*walker);
        EXPECT_TRUE(shapeOf(*walker) == shapeOf(goal)) << "code " << walker->code();
    }
    // Compares each pair of the first four codes once, six pairs in all.
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b)
            EXPECT_FALSE(byCode[a] == byCode[b]) << a << " and " << b;
    }
    EXPECT_TRUE(byCode[4] == byCode[0]);
}

// The theme is the level index divided by the levels per theme, rounded down, then wrapped round
// the number of themes.
TEST(LevelThemes, LevelsTakeThemesInTurnAFewLevelsEach) {
    const auto themes = LevelTheme::All();
    // The cases below read the theme at index 1.
    ASSERT_GE(themes.size(), 2u);
    struct Case {
        int levelIndex, perTheme;
        std::size_t theme;
    };
    const std::size_t n = themes.size();
    // With 3 per theme, index 2 is still in theme 0 and index 3 opens theme 1. Index 3n + 5 gives
    // n + 1, which wraps to theme 1 whatever n is. Zero per theme acts as one, and a negative
    // index falls back to the first theme.
    for (const Case& c : std::vector<Case>{{0, 3, 0},
                                           {2, 3, 0},
                                           {3, 3, 1},
                                           {4, 3, 1},
                                           {static_cast<int>(3 * n), 3, 0},
                                           {static_cast<int>(3 * n + 5), 3, 1},
                                           {1, 1, 1},
                                           {1, 0, 1},
                                           {-4, 3, 0}}) {
        EXPECT_EQ(LevelTheme::ForLevel(c.levelIndex, c.perTheme).name, themes[c.theme].name)
            << "level index " << c.levelIndex << ", " << c.perTheme << " per theme";
    }
}

// Every theme keeps the four code colours apart from its islands, and lights a side face (half
// sky, half ground ambient) well enough to see its colour.
TEST(LevelThemes, EveryThemeKeepsTheCodeColoursReadableAndNoSideFaceDark) {
    for (const LevelTheme& theme : LevelTheme::All()) {
        for (const Color code : DefaultCodeColors()) {
            // Straight-line distance in red, green and blue, without alpha. Code (1, 0, 0) on an
            // island of (0.8, 0.1, 0.1) would be about 0.24 away and fail.
            const float distance = glm::length(
                Vec3(code.r - theme.island.r, code.g - theme.island.g, code.b - theme.island.b));
            EXPECT_GT(distance, 0.3f) << theme.name << ": a code colour too close to the islands";
        }
        const Color side = Lerp(theme.ambientGround, theme.ambientSky, 0.5f);
        // The darkest channel has to pass, so a strong tint cannot make up for a channel that is
        // nearly black.
        EXPECT_GT(std::min({side.r, side.g, side.b}), 0.25f) << theme.name;
    }
}

// A theme recolours the level's islands, gaps and piece tiles; walkers keep their code colours.
TEST_F(PuzzleWorld, AThemeRecoloursTheBoardAndThePiecesButNotTheWalkers) {
    // Three island cells, as the walker and the goal stand on island too, and one gap.
    Level& level = InitLevel("board:\n#0~a\npiece:\n1\n", "Themed");
    // The second theme, applied after the level has been initialised, so this covers recolouring
    // objects that already have their colours.
    const LevelTheme& theme = LevelTheme::All()[1];
    theme.ApplyTo(level.sceneObject());
    int islands = 0, gaps = 0;
    for (MeshRenderer* renderer : level.sceneObject().GetComponentsInChildren<MeshRenderer>()) {
        // The layer tells the kinds of ground apart; renderers on other layers, such as those of
        // walkers, are passed over here.
        const int layer = renderer->sceneObject().layer();
        if (layer == PuzzleLayers::Layer(PuzzleLayers::kIsland)) {
            ++islands;
            EXPECT_EQ(renderer->drawMaterial()->color(), theme.island);
        } else if (layer == PuzzleLayers::Layer(PuzzleLayers::kArea)) {
            ++gaps;
            EXPECT_EQ(renderer->drawMaterial()->color(), theme.gap);
        }
    }
    EXPECT_EQ(islands, 1) << "the islands are one mesh";
    EXPECT_EQ(gaps, 1);
    auto* tile =
        level.morvanes()[0]->floors().front()->sceneObject().GetComponentInChildren<MeshRenderer>();
    EXPECT_EQ(tile->drawMaterial()->color(), theme.piece);
    auto* body = level.movers()[0]
                     ->transform()
                     .Find("Model/Capsule")
                     ->sceneObject()
                     .GetComponent<Renderer>();
    // Still the colour of code 0. Were it recoloured, the walker would no longer match its goal.
    EXPECT_EQ(body->materials().front()->color(), Olvarn::VividColor::red());
}

// A C of six cells and a 2 x 2 block that touches it only at a corner: the tops share every
// corner they meet at (the block's middle one among them), sides stand only on the ground's
// outline (a corner touch hides none), each facing out, and every triangle is wound to face where
// its normal points.
TEST(GroundMeshes, TopsShareCornersAndSidesStandOnlyOnTheOutline) {
    //  z=2  ##.##
    //  z=1  #..##
    //  z=0  ###..
    const std::vector<IVec2> cells{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2},
                                   {1, 2}, {3, 1}, {4, 1}, {3, 2}, {4, 2}};
    // Top at height 0 and one unit deep, as the bounds at the end confirm: y from -1 to 0.
    const auto mesh = GroundMesh::Build(cells, 0.f, 1.f);
    const auto& positions = mesh->positions();
    const auto& normals = mesh->normals();
    const auto& indices = mesh->indices();
    std::set<std::pair<int, int>> ground;
    for (const IVec2 c : cells) ground.insert({c.x, c.y});
    int tops = 0, sides = 0;
    // Three indices make one triangle. Tops and sides are told apart by their normals, then
    // counted against numbers worked out from the cells alone.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vec3 a = positions[indices[t]], b = positions[indices[t + 1]],
                   c = positions[indices[t + 2]];
        const Vec3 normal = normals[indices[t]];
        // The cross product of two edges points to the side from which the corners run
        // anticlockwise. It must agree with the stored normal, or the face would be culled or lit
        // from the wrong side.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), normal), 0.f) << "triangle " << t / 3;
        if (normal.y > 0.5f) {
            ++tops;
            continue;
        }
        ++sides;
        // The cell this side belongs to lies behind it, and nothing of the ground in front of it.
        const Vec3 middle = (a + b + c) / 3.f;
        // The middle of a side triangle lies on the border between two cells, so half a unit
        // either way along the normal lands inside the cell on that side.
        const Vec3 behind = middle - normal * 0.5f, ahead = middle + normal * 0.5f;
        const auto cellAt = [](Vec3 p) {
            return std::pair{static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.z))};
        };
        EXPECT_TRUE(ground.contains(cellAt(behind))) << "triangle " << t / 3;
        EXPECT_FALSE(ground.contains(cellAt(ahead))) << "a side between neighbours";
        EXPECT_LT(middle.y, 0.f);
        EXPECT_GT(middle.y, -1.f);
    }
    // Two triangles for each square: 10 cells make 20.
    EXPECT_EQ(tops, 2 * static_cast<int>(cells.size()));
    // Counts cell edges with no ground beyond them. The C has 14 and the block 8, so 22 edges and
    // 44 side triangles. The diagonal touch at (3, 1) takes none away, since only the four
    // straight neighbours count.
    int outline = 0;
    for (const IVec2 c : cells) {
        for (const IVec2 step : {IVec2{1, 0}, IVec2{-1, 0}, IVec2{0, 1}, IVec2{0, -1}})
            outline += !ground.contains({c.x + step.x, c.y + step.y});
    }
    EXPECT_EQ(sides, 2 * outline);
    // Each top corner once: the corners of the cells' squares, counted as a set.
    std::set<std::pair<int, int>> corners;
    for (const IVec2 c : cells) {
        for (const IVec2 d : {IVec2{0, 0}, IVec2{1, 0}, IVec2{0, 1}, IVec2{1, 1}})
            corners.insert({c.x + d.x, c.y + d.y});
    }
    // The C has 14 corners and the block 9, with one in common, which leaves 22. Four separate
    // vertices for each cell would give 40.
    const auto topVertices =
        std::count_if(normals.begin(), normals.end(), [](const Vec3& n) { return n.y > 0.5f; });
    EXPECT_EQ(topVertices, static_cast<std::ptrdiff_t>(corners.size()));
    EXPECT_EQ(mesh->bounds().min(), Vec3(0, -1, 0));
    EXPECT_EQ(mesh->bounds().max(), Vec3(5, 0, 3));
}

// A level's copy draws its islands and its gaps, each kind as one mesh over all its cells, at
// their heights.
TEST_F(PuzzleWorld, ALevelDrawsEachKindOfGroundAsOneMeshOverItsCells) {
    // Five island cells, counting those under the walker and the goal, and three gaps.
    Level& level = InitLevel("board:\n#0~~\n##~a\npiece:\n1\n", "Ground");
    std::vector<GroundMesh*> grounds = level.sceneObject().GetComponentsInChildren<GroundMesh>();
    ASSERT_EQ(grounds.size(), 2u);
    for (GroundMesh* ground : grounds) {
        const bool island =
            ground->sceneObject().layer() == PuzzleLayers::Layer(PuzzleLayers::kIsland);
        const Bounds box = ground->sceneObject().GetComponent<MeshRenderer>()->bounds();
        EXPECT_EQ(ground->cells().size(), island ? 5u : 3u);
        // Gaps lie 0.02 below the islands.
        EXPECT_NEAR(box.max().y, island ? 0.f : -0.02f, 1e-4f);
        // The islands reach from column 0 to column 3, the gaps only over columns 2 and 3; both
        // kinds appear in both rows.
        EXPECT_NEAR(box.size().x, island ? 4.f : 2.f, 1e-4f) << ground->sceneObject().name();
        EXPECT_NEAR(box.size().z, 2.f, 1e-4f);
    }
}

// The ground's colliders are blocks of cells: every island and gap cell lies in exactly one box
// of its own layer, at its height, no box reaches over a cell of another kind or none, and there
// are fewer boxes than cells.
TEST_F(PuzzleWorld, ALevelsGroundCollidersCoverEachCellOnceOnItsLayer) {
    // Holes at the edge and inside, and both kinds in broken outlines, so that one large box for
    // each kind would cover cells it must not.
    const char* text = "board:\n#0~~.\n##~a#\n.~~##\n##.##\npiece:\n1\n";
    Level& level = InitLevel(text, "Blocks");
    // Parsed a second time to have the kinds and centres to check against, apart from what the
    // level itself built.
    const LevelBoard board = ParseLevelBoard(text, "Blocks");
    const int island = PuzzleLayers::Layer(PuzzleLayers::kIsland);
    const int area = PuzzleLayers::Layer(PuzzleLayers::kArea);
    std::vector<BoxCollider*> blocks;
    for (BoxCollider* collider : level.sceneObject().GetComponentsInChildren<BoxCollider>()) {
        const int layer = collider->sceneObject().layer();
        // Walkers, goals and pieces may have boxes too; the layer keeps the ground's alone.
        if (layer == island || layer == area) blocks.push_back(collider);
    }
    int groundCells = 0;
    for (int row = 0; row < board.height; ++row) {
        for (int column = 0; column < board.width; ++column) {
            const BoardCell kind = board.At(column, row);
            const Vec3 centre = board.CellCentre(column, row);
            int covering = 0;
            for (BoxCollider* block : blocks) {
                const Bounds box = block->bounds();
                // Only x and z decide whether a block covers a cell; its height is checked
                // separately below.
                if (centre.x < box.min().x || centre.x > box.max().x || centre.z < box.min().z ||
                    centre.z > box.max().z)
                    continue;
                ++covering;
                const bool onIsland = block->sceneObject().layer() == island;
                EXPECT_EQ(onIsland, kind == BoardCell::Island) << column << "," << row;
                EXPECT_NEAR(box.max().y, onIsland ? 0.f : -0.02f, 1e-4f);
            }
            groundCells += kind != BoardCell::Void;
            // Two boxes over one cell fail just as none does, and a void cell must have none.
            EXPECT_EQ(covering, kind == BoardCell::Void ? 0 : 1) << column << "," << row;
        }
    }
    // The board has 17 ground cells, and 17 / 2 rounds down to 8, so at most seven blocks may be
    // used.
    EXPECT_LT(blocks.size(), static_cast<std::size_t>(groundCells) / 2);
}

// Two walkers of different codes home in the same frame: each arrival's sparks burst in that
// walker's code colour, one burst a frame, in the order they arrived; none in the sparks' own
// colour.
TEST_F(PuzzleWorld, ArrivalSparksBurstInTheirWalkersCodeColours) {
    Level& level = InitLevel("board:\n0a\n1b\npiece:\n1\n", "Sparks");
    SceneObject& lookObject = world.CreateObject("Look");
    lookObject.SetActive(false);  // its effects take their list as it wakes
    auto& sparks =
        world.CreateObject("Cheer", &lookObject.transform()).AddComponent<ParticleSystem>();
    const Color gold{1, 0.88f, 0.35f, 1};
    sparks.SetStartColor(gold);
    // With no steady emission, particles come from bursts alone. They live for 5 s, so the first
    // burst is still there when the second is counted, and the limit of 20 leaves room for both.
    sparks.SetBurstCount(5);
    sparks.SetEmissionRate(0);
    sparks.SetStartLifetime({5, 5});
    sparks.SetMaxParticles(20);
    auto& look = lookObject.AddComponent<LevelLook>();
    look.effects().bundles().emplace_back(LookEffect::Cheer, &sparks);
    lookObject.SetActive(true);
    // The different colours among the live particles, in the order they are first met, so the
    // result also tells which burst came first.
    const auto colours = [&] {
        std::vector<Color> seen;
        for (const Particle& p : sparks.particles()) {
            if (std::find(seen.begin(), seen.end(), p.color) == seen.end()) seen.push_back(p.color);
        }
        return seen;
    };
    // The walker listed second arrives first, so taking the list's order for the order of arrival
    // would fail.
    Mover& first = *level.movers()[1];
    Mover& second = *level.movers()[0];
    // Equal colours would let the checks below pass without proving anything.
    ASSERT_NE(first.codeColor(), second.codeColor());
    ASSERT_NE(first.codeColor(), gold);
    look.OnWalkerArrived(first);
    look.OnWalkerArrived(second);
    // Both arrivals were reported before this frame, yet only the first may burst in it; the
    // second waits for the next.
    Frames(1);
    EXPECT_EQ(colours(), std::vector<Color>{first.codeColor()});
    Frames(1);
    EXPECT_EQ(colours(), (std::vector<Color>{first.codeColor(), second.codeColor()}));
    // Two bursts of five: neither arrival was lost or played twice.
    EXPECT_EQ(sparks.particleCount(), 10);
}
