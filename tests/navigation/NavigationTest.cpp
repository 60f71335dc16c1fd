/*
 * Builds small boards of box colliders, turns them into a navigation mesh, steps the world at a
 * fixed frame time and checks where walkers end up. The usual order is ground first, then Build,
 * then a walker, then its destination, then frames. The tests call Rebuild themselves after
 * changing the ground, and count the tiles it redid to tell an incremental update from a full one.
 * Board supplies the world and surface to nearly every test, and PieceBoard adds movable pieces so
 * that a mesh rebuilt many times can be compared with one built from scratch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/NavigationSurface.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

constexpr int kGroundLayer = 8, kOtherLayer = 9;
constexpr float kFrame = 1.f / 60.f;

// Counts the moments a collider enters the trigger, not the time spent inside, so a walker that
// stops in the box counts once. The name is that of the latest one to enter.
class GoalLog final : public Component {
public:
    ENGINE_COMPONENT(GoalLog)
    void OnTriggerBegin(Collider& other) override {
        ++arrivals;
        who = other.sceneObject().name();
    }
    int arrivals = 0;
    std::string who;
};

// A board of 1 × 1 cells with their tops at y = 0, under a level object that has the surface.
struct Board {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // two references below are made out of this world.
    World world;
    SceneObject& level = world.CreateObject("Level");
    NavigationSurface& surface = level.AddComponent<NavigationSurface>();

    // Walkers and goals are children of the level too but are not put on the ground layer, so it
    // is the mask that keeps their colliders from being taken for ground.
    Board() {
        surface.SetCollectObjects(NavigationSurface::CollectObjects::Children);
        surface.SetLayerMask(1u << kGroundLayer);
    }
    // Cell (3, 1) covers x 3 to 4 and z 1 to 2; its centre lies at y = -0.1 and its height is 0.2,
    // which puts the top at 0. The position is set in world space, so cell numbers match the
    // level's own space only while the level stands at the origin.
    BoxCollider& Cell(int x, int z, int layer = kGroundLayer) {
        SceneObject& cell = world.CreateObject("Cell", &level.transform());
        cell.SetLayer(layer);
        cell.transform().SetPosition(
            {static_cast<float>(x) + 0.5f, -0.1f, static_cast<float>(z) + 0.5f});
        auto& box = cell.AddComponent<BoxCollider>();
        box.SetSize({1, 0.2f, 1});
        return box;
    }
    // Both corners are included: (0, 0, 5, 1) lays 6 × 2 cells, reaching to x = 6 and z = 2. A
    // second corner below the first lays nothing.
    void Island(int x0, int z0, int x1, int z1) {
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) Cell(x, z);
    }
    // A walker as the game has it: an agent, a kinematic body and a small collider.
    NavigationAgent& Walker(Vec3 at) {
        SceneObject& walker = world.CreateObject("Walker", &level.transform());
        walker.transform().SetPosition(at);
        auto& collider = walker.AddComponent<CapsuleCollider>();
        collider.SetRadius(0.2f);
        collider.SetHeight(1.f);
        // Half the height, so that the capsule stands on the walker's position instead of being
        // centred on it.
        collider.SetCenter({0, 0.5f, 0});
        walker.AddComponent<RigidBody>().SetKinematic(true);
        // Added last, once the walker stands at its start: the agent is put on the mesh as it is
        // added, which is why tests can check isOnNavMesh before any frame has run.
        return walker.AddComponent<NavigationAgent>();
    }
    // The box reaches 0.25 from its centre and a walker's capsule 0.2, so a walker coming straight
    // along an axis sets it off about 0.45 before the centre.
    GoalLog& Goal(Vec3 at) {
        SceneObject& goal = world.CreateObject("Goal", &level.transform());
        goal.transform().SetPosition(at);
        auto& box = goal.AddComponent<BoxCollider>();
        box.SetTrigger(true);
        box.SetSize({0.5f, 1, 0.5f});
        box.SetCenter({0, 0.5f, 0});
        return goal.AddComponent<GoalLog>();
    }
    // The cast drops any fraction, so a quotient that rounds to just under a whole number runs one
    // frame fewer. Callers leave slack in their times for this.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) world.RunFrame(kFrame);
    }
};

// Leaves height out, so a small offset between the mesh and the cells' tops doesn't count against
// a walker.
float Horizontal(Vec3 a, Vec3 b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

TEST(NavigationSurface, BuildsAMeshAgentsArePlacedOnAndWalk) {
    Board board;
    board.Island(0, 0, 5, 1);
    board.surface.Build();
    ASSERT_TRUE(board.surface.hasMesh());

    // Starts two units above the board, so the height check below can pass only if the agent was
    // moved down to the mesh.
    NavigationAgent& agent = board.Walker({0.5f, 2.f, 0.5f});
    ASSERT_TRUE(agent.isOnNavMesh());
    EXPECT_NEAR(agent.transform().position().y, 0, 0.1f) << "enabling puts the agent on the mesh";

    ASSERT_TRUE(agent.SetDestination({5.5f, 0, 1.5f}));
    EXPECT_EQ(agent.destination(), Vec3(5.5f, 0, 1.5f));
    // The path is read after a frame has run, not straight after SetDestination.
    board.world.RunFrame(kFrame);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_FALSE(agent.isPathPartial());
    const std::vector<Vec3> corners = agent.corners();
    ASSERT_GE(corners.size(), 2u);
    EXPECT_LT(Horizontal(corners.front(), agent.transform().position()), 0.05f);
    EXPECT_LT(Horizontal(corners.back(), {5.5f, 0, 1.5f}), 0.05f);
    // Nothing stands in the way on this board, so the path is one straight line of about 5.1 (5
    // along x, 1 along z), less what the first frame walked.
    EXPECT_NEAR(agent.remainingDistance(),
                Horizontal(agent.transform().position(), {5.5f, 0, 1.5f}), 0.2f);

    board.Run(3.f);
    EXPECT_LT(Horizontal(agent.transform().position(), {5.5f, 0, 1.5f}), 0.1f);
    EXPECT_FALSE(agent.hasPath()) << "arrived";
    EXPECT_GT(agent.transform().forward().x, 0.5f) << "the agent turned towards where it walked";
}

TEST(NavigationSurface, AWalkerCrossesABridgeAddedAfterTheFirstBuild) {
    Board board;
    board.Island(0, 0, 2, 2);  // start island
    board.Island(6, 0, 8, 2);  // goal island, a three-cell gap between them
    board.surface.Build();
    GoalLog& goal = board.Goal({7.5f, 0, 1.5f});
    NavigationAgent& agent = board.Walker({0.5f, 0, 1.5f});
    ASSERT_TRUE(agent.SetDestination({7.5f, 0, 1.5f}));
    board.Run(3.f);
    EXPECT_TRUE(agent.isPathPartial()) << "no mesh joins the islands yet";
    // The island ends at x = 3 and the mesh stops short of that edge, so a walker standing near
    // 2.7 is as far as it can get.
    EXPECT_NEAR(agent.transform().position().x, 3, 0.4f) << "waits at the end of the partial path";
    EXPECT_EQ(goal.arrivals, 0);

    for (int x = 3; x <= 5; ++x) board.Cell(x, 1);  // the piece that completes the bridge
    board.surface.Rebuild();
    EXPECT_GT(board.surface.tilesBuiltLastTime(), 0);
    // Allows up to every tile of the mesh, since on a board this small the bridge may touch them
    // all.
    EXPECT_LT(board.surface.tilesBuiltLastTime(), board.surface.tileCount() + 1);
    EXPECT_EQ(agent.destination(), Vec3(7.5f, 0, 1.5f)) << "a rebuild keeps the destination";
    // SetDestination isn't called again: the agent has to find the way over the new bridge from
    // the destination it kept.
    board.Run(4.f);
    EXPECT_EQ(goal.arrivals, 1) << "the walker's collider met the goal's trigger once";
    EXPECT_EQ(goal.who, "Walker");
    EXPECT_LT(Horizontal(agent.transform().position(), {7.5f, 0, 1.5f}), 0.1f);
}

TEST(NavigationSurface, RebuildRedoesOnlyTheTilesThatChanged) {
    Board board;
    board.Island(0, 0, 11, 19);
    board.surface.Build();
    const int full = board.surface.tilesBuiltLastTime();
    // Makes sure that the limit of four tiles further down is well below a full build.
    ASSERT_GT(full, 8);
    board.surface.Rebuild();
    EXPECT_EQ(board.surface.tilesBuiltLastTime(), 0) << "nothing moved";
    // Lays a second cell over the one already at (3, 3) and raises it, so the ground there has its
    // top at 0.1 instead of 0.
    board.Cell(3, 3).transform().Translate({0, 0.1f, 0});
    board.surface.Rebuild();
    EXPECT_GT(board.surface.tilesBuiltLastTime(), 0);
    EXPECT_LE(board.surface.tilesBuiltLastTime(), 4) << "one cell touches at most four tiles";
    board.Cell(30, 40);  // far beyond the first build's extent
    board.surface.Rebuild();
    EXPECT_LE(board.surface.tilesBuiltLastTime(), 4)
        << "new ground far off adds only its own tiles";
    Vec3 onMesh;
    EXPECT_TRUE(board.surface.SamplePosition({30.5f, 0, 40.5f}, {0.1f, 1, 0.1f}, onMesh));
    board.surface.Build();
    // The lone cell far off has added ground since the first build, so the count may be higher
    // than before but not lower.
    EXPECT_GE(board.surface.tilesBuiltLastTime(), full) << "Build always builds everything";
}

// The walkable ground reaches to 0.3 from an island's edge (the agent's radius and a ledge cell;
// 0.2 where the edge falls on a cell line) wherever the tiles' edges fall: a strip one cell wide
// at a tile's edge is kept too (a 10-wide island leaves one in its last tile).
TEST(NavigationSurface, TheWalkableAreaEndsAsFarFromTheEdgeInEveryTile) {
    // Each width moves the place where the last tile ends. In columns of 0.1, widths 6 to 13 leave
    // 12, 22, 8, 18, 4, 14, 0 and 10 columns after the whole tiles of 24. Width 10 is the tight
    // one: of its last 4 columns 3 are margin, which leaves a single walkable one.
    for (int width = 6; width <= 13; ++width) {
        SCOPED_TRACE(Str("island ", width, " wide"));
        Board board;
        NavigationBuildSettings settings = board.surface.settings();
        settings.tileSize = 24;  // as levels have it
        board.surface.SetSettings(settings);
        board.Island(0, 0, width - 1, 4);
        board.surface.Build();
        // On the mesh right there, not only near it.
        auto walkable = [&](float x) {
            Vec3 onMesh;
            return board.surface.SampleLocal({x, 0, 2.5f}, {0.01f, 0.5f, 0.01f}, onMesh) &&
                   Horizontal(onMesh, {x, 0, 2.5f}) < 1e-3f;
        };
        // Collects every bad spot instead of stopping at the first, so that a failure shows the
        // whole pattern of gaps.
        std::string gaps;
        // Tests the centres of the columns from 0.35 to 0.35 short of the far edge; for width 6
        // that is 0.35 to 5.65.
        for (int cell = 3; cell < width * 10 - 3; ++cell) {
            const float x = 0.05f + 0.1f * static_cast<float>(cell);
            if (!walkable(x)) gaps += Str(" ", x);
        }
        EXPECT_EQ(gaps, "") << "off the mesh";
        // The margin is at least 0.2 wide on both sides, so a point 0.15 from an edge has to be
        // off the mesh.
        EXPECT_FALSE(walkable(0.15f));
        EXPECT_FALSE(walkable(static_cast<float>(width) - 0.15f));
    }
}

TEST(NavigationSurface, TheMeshMovesWithTheSurfaceAsALevelSlidesIn) {
    Board board;
    board.Island(0, 0, 5, 0);
    board.level.transform().SetPosition({20, 0, 0});  // built where the slide starts
    board.surface.Build();
    board.level.transform().SetPosition({0, 0, 0});  // slid in
    board.surface.Rebuild();
    EXPECT_EQ(board.surface.tilesBuiltLastTime(), 0)
        << "nothing changed in the surface's own space";

    NavigationAgent& agent = board.Walker({0.5f, 0, 0.5f});
    ASSERT_TRUE(agent.isOnNavMesh());
    EXPECT_NEAR(agent.transform().position().x, 0.5f, 0.05f);
    ASSERT_TRUE(agent.SetDestination({5.5f, 0, 0.5f}));
    board.Run(0.1f);
    ASSERT_FALSE(agent.corners().empty());
    // During the build this spot was at x = 25.5 in the world. Finding the corner at 5.5 shows
    // that it follows where the surface stands now.
    EXPECT_LT(Horizontal(agent.corners().back(), {5.5f, 0, 0.5f}), 0.05f)
        << "corners are world points";
    board.Run(3.f);
    EXPECT_LT(Horizontal(agent.transform().position(), {5.5f, 0, 0.5f}), 0.1f);
}

TEST(NavigationSurface, CollectsOnlyItsLayersAndNoTriggers) {
    Board board;
    board.Island(0, 0, 2, 0);
    board.Cell(3, 0, kOtherLayer);
    // With the cell before it on the other layer, this leaves a hole from x = 3 to x = 5 between
    // the two islands.
    board.Cell(4, 0).SetTrigger(true);
    board.Island(5, 0, 7, 0);
    board.surface.Build();
    NavigationAgent& agent = board.Walker({0.5f, 0, 0.5f});
    ASSERT_TRUE(agent.SetDestination({7.5f, 0, 0.5f}));
    board.Run(0.1f);
    EXPECT_TRUE(agent.isPathPartial()) << "the cells on another layer and the trigger are holes";

    board.surface.SetLayerMask((1u << kGroundLayer) | (1u << kOtherLayer));
    // The wider mask brings in only the cell at x = 3. The trigger at x = 4 still doesn't count,
    // so a solid cell is laid in the same place.
    board.Cell(4, 0);
    board.surface.Rebuild();
    board.Run(0.1f);
    EXPECT_FALSE(agent.isPathPartial());
}

// Ground waiting off the board (a piece in its tray) stays out of the mesh and costs no tiles
// until it is taken back in; a destroyed excluded object leaves nothing behind.
TEST(NavigationSurface, ExcludedObjectsStayOutOfTheMeshUntilTakenBackIn) {
    Board board;
    board.Island(0, 0, 5, 0);
    SceneObject& piece = board.world.CreateObject("Piece", &board.level.transform());
    piece.transform().SetPosition({0, 0, -10});
    for (int x = 0; x < 3; ++x) {
        SceneObject& cell = board.world.CreateObject("Cell", &piece.transform());
        cell.SetLayer(kGroundLayer);
        // Placed relative to the piece, so that moving the piece later carries its three cells
        // along.
        cell.transform().SetLocalPosition({static_cast<float>(x) + 0.5f, -0.1f, 0.5f});
        cell.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
    }
    // Has to come before Build, or the first mesh would take in the piece in its tray.
    board.surface.SetExcludedFromBuild(piece, true);
    EXPECT_TRUE(board.surface.IsExcludedFromBuild(piece));
    EXPECT_TRUE(board.surface.IsExcludedFromBuild(piece.transform().GetChild(2).sceneObject()))
        << "what lies below an excluded object is excluded";
    board.surface.Build();
    const int boardTiles = board.surface.tileCount();
    Vec3 onMesh;
    EXPECT_FALSE(board.surface.SamplePosition({1.5f, 0, -9.5f}, {0.1f, 1, 0.1f}, onMesh));
    // The piece lies at z = -10 to -9, so bounds that start at the island's edge show that it
    // didn't stretch the mesh.
    EXPECT_GE(board.surface.meshBounds().min().z, -0.01f);

    piece.transform().SetPosition({0, 0, 1});  // placed beside the island
    // Both the move and the change of exclusion come before the Rebuild, which then sees the piece
    // in its final state: x 0 to 3 and z 1 to 2, right against the island.
    board.surface.SetExcludedFromBuild(piece, false);
    board.surface.Rebuild();
    EXPECT_TRUE(board.surface.SamplePosition({1.5f, 0, 1.5f}, {0.1f, 1, 0.1f}, onMesh));

    board.surface.SetExcludedFromBuild(piece, true);
    piece.transform().SetPosition({0, 0, -10});  // back in the tray
    board.surface.Rebuild();
    EXPECT_EQ(board.surface.tileCount(), boardTiles);
    EXPECT_FALSE(board.surface.SamplePosition({1.5f, 0, 1.5f}, {0.1f, 1, 0.1f}, onMesh));

    board.world.Destroy(piece);
    // Made right after the destruction, when an exclusion remembered by address alone could be
    // matched by an object that reuses the memory.
    SceneObject& other = board.world.CreateObject("Other", &board.level.transform());
    EXPECT_FALSE(board.surface.IsExcludedFromBuild(other))
        << "a new object is never taken for the destroyed one";
}

namespace {

// A board of two islands with a gap between them, and 3 x 1 pieces that start in a tray below
// it, left out of the mesh until placed: the shape of a level.
struct PieceBoard : Board {
    // Doesn't own the pieces: they belong to the world and must not be destroyed while they are
    // listed here.
    std::vector<SceneObject*> pieces;
    explicit PieceBoard(int pieceCount) {
        // The islands cover z 0 to 3 and z 7 to 10, which leaves a gap four cells deep over the
        // full width of 12.
        Island(0, 0, 11, 2);
        Island(0, 7, 11, 9);
        for (int i = 0; i < pieceCount; ++i) {
            SceneObject& piece = world.CreateObject("Piece", &level.transform());
            for (int x = 0; x < 3; ++x) {
                SceneObject& cell = world.CreateObject("Cell", &piece.transform());
                cell.SetLayer(kGroundLayer);
                cell.transform().SetLocalPosition({static_cast<float>(x) + 0.5f, -0.1f, 0.5f});
                cell.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
            }
            pieces.push_back(&piece);
            // Comes after push_back because Place looks the piece up in the list.
            Place(pieces.size() - 1, std::nullopt);
        }
    }
    // Puts piece `index` at the cell `at` (x, z) on the board, or back in its tray slot.
    void Place(std::size_t index, std::optional<IVec2> at) {
        SceneObject& piece = *pieces.at(index);
        // No cell means the tray, and a piece in the tray is always excluded. The change reaches
        // the mesh with the caller's next Rebuild or Build.
        surface.SetExcludedFromBuild(piece, !at);
        // The y of the cell is the board's z. Tray slots are 4 apart for pieces 3 long, so they
        // don't touch: piece 2 waits at x = 8 to 11.
        piece.transform().SetPosition(
            at ? Vec3(static_cast<float>(at->x), 0, static_cast<float>(at->y))
               : Vec3(4.f * static_cast<float>(index), 0, -8));
    }
    // Where the mesh lies at the centre of every voxel column over the board (its height there,
    // or NaN off the mesh): two meshes that agree here give walkers the same ground.
    [[nodiscard]] std::vector<float> Ground() const {
        std::vector<float> heights;
        // 120 × 100 columns of 0.1 cover the 12 × 10 board and leave out the tray at z = -8. The
        // row-by-row order, index = z * 120 + x, is what FirstDifference relies on to name a
        // place.
        for (int z = 0; z < 100; ++z) {
            for (int x = 0; x < 120; ++x) {
                Vec3 onMesh;
                const bool on = surface.SampleLocal(
                    {0.05f + 0.1f * static_cast<float>(x), 0, 0.05f + 0.1f * static_cast<float>(z)},
                    {0.01f, 0.5f, 0.01f}, onMesh);
                heights.push_back(on ? onMesh.y : std::nanf(""));
            }
        }
        return heights;
    }
};

// The first place where two samplings of the ground differ, or "" when they agree.
std::string FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    // Expects both samplings to have the same length, as any two from Ground do; only the first
    // one's size is looked at.
    for (std::size_t i = 0; i < a.size(); ++i) {
        // NaN equals nothing, itself included, so two spots off the mesh need their own test. If
        // only b is NaN, the comparison is false and the spot counts as different.
        const bool same = std::isnan(a[i]) ? std::isnan(b[i]) : std::abs(a[i] - b[i]) < 1e-4f;
        if (!same) {
            // Turns the index back into a place: 250 is column 10 of row 2, so x 1.05 and z 0.25.
            return Str("at x ", 0.05f + 0.1f * static_cast<float>(i % 120), ", z ",
                       0.05f + 0.1f * static_cast<float>(i / 120), ": ", a[i], " against ", b[i]);
        }
    }
    return "";
}

}  // namespace

// Rebuilding only the changed tiles, after drops, a piece moved from one place to another and
// one taken back to the tray, leaves the same ground as building the board from scratch.
TEST(NavigationSurface, AfterEveryDropTheRebuiltMeshEqualsOneBuiltFromScratch) {
    using Placement = std::vector<std::optional<IVec2>>;
    // Each step gives the place of all three pieces, not just the one that moves; an empty entry
    // stands for the tray.
    const std::vector<std::pair<const char*, Placement>> steps = {
        {"first piece across the gap's middle", {IVec2{4, 3}, std::nullopt, std::nullopt}},
        {"a second beside it, on a tile edge", {IVec2{4, 3}, IVec2{7, 4}, std::nullopt}},
        {"the first moved to the gap's end", {IVec2{9, 5}, IVec2{7, 4}, std::nullopt}},
        {"a third in the corner", {IVec2{9, 5}, IVec2{7, 4}, IVec2{0, 6}}},
        {"the second back in the tray", {IVec2{9, 5}, std::nullopt, IVec2{0, 6}}},
    };
    // Kept through all the steps, so that anything a rebuild leaves behind is carried into the
    // later comparisons.
    PieceBoard played(3);
    played.surface.Build();
    ASSERT_TRUE(played.surface.hasMesh());
    for (const auto& [what, placement] : steps) {
        SCOPED_TRACE(what);
        // Pieces that stay where they are get placed again too, so the check below also shows that
        // setting the same state anew doesn't redo the whole mesh.
        for (std::size_t i = 0; i < placement.size(); ++i) played.Place(i, placement[i]);
        played.surface.Rebuild();
        EXPECT_LT(played.surface.tilesBuiltLastTime(), played.surface.tileCount())
            << "only the tiles near the change are rebuilt";

        // A new world for each step, with the pieces placed before its first Build, so no earlier
        // placement can have left a mark.
        PieceBoard fresh(3);
        for (std::size_t i = 0; i < placement.size(); ++i) fresh.Place(i, placement[i]);
        fresh.surface.Build();
        EXPECT_EQ(played.surface.tileCount(), fresh.surface.tileCount());
        EXPECT_EQ(FirstDifference(played.Ground(), fresh.Ground()), "");
    }
    // The pieces made a difference: the ground over the gap is on the mesh only where one lies.
    Vec3 onMesh;
    // The first piece ends at cell (9, 5) and covers x 9 to 12 and z 5 to 6, with this point in
    // its middle. No piece lies at the second point.
    EXPECT_TRUE(played.surface.SamplePosition({10.5f, 0, 5.5f}, {0.01f, 0.5f, 0.01f}, onMesh));
    EXPECT_FALSE(played.surface.SamplePosition({5.5f, 0, 4.5f}, {0.01f, 0.5f, 0.01f}, onMesh));
}

TEST(NavigationSurface, WholeSceneCollectionAndBadSettings) {
    World world;
    SceneObject& cells = world.CreateObject("Cells");
    for (int x = 0; x < 3; ++x) {
        SceneObject& cell = world.CreateObject("Cell", &cells.transform());
        cell.transform().SetPosition({static_cast<float>(x) + 0.5f, -0.1f, 0.5f});
        cell.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
    }
    // On an object of its own, apart from the cells. That is what leaves it with nothing to
    // collect once it is switched to its children.
    auto& surface = world.CreateObject("Surface").AddComponent<NavigationSurface>();
    surface.Build();
    EXPECT_TRUE(surface.hasMesh()) << "by default the surface takes colliders from the whole scene";

    NavigationBuildSettings bad;
    bad.cellSize = 0;
    EXPECT_THROW(surface.SetSettings(bad), InvalidArgumentError);

    surface.SetCollectObjects(NavigationSurface::CollectObjects::Children);
    LogCapture log;
    surface.Build();
    // A build that finds no ground also drops the mesh of the build before it.
    EXPECT_FALSE(surface.hasMesh());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no colliders"));
}

TEST(NavigationAgent, ADisabledAgentStandsStillAndKeepsItsDestination) {
    Board board;
    board.Island(0, 0, 5, 0);
    board.surface.Build();
    NavigationAgent& agent = board.Walker({0.5f, 0, 0.5f});
    ASSERT_TRUE(agent.SetDestination({5.5f, 0, 0.5f}));
    board.Run(0.3f);
    agent.SetEnabled(false);
    const Vec3 stopped = agent.transform().position();
    board.Run(1.f);
    EXPECT_EQ(agent.transform().position(), stopped);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.SetDestination({1, 0, 0.5f})) << "only a placed agent takes a destination";
    // The refused call must not have replaced the earlier destination, since that is where the
    // agent goes once it is enabled again.
    EXPECT_EQ(agent.destination(), Vec3(5.5f, 0, 0.5f));

    agent.SetEnabled(true);
    board.Run(3.f);
    EXPECT_LT(Horizontal(agent.transform().position(), {5.5f, 0, 0.5f}), 0.1f);
}

// The crowd is sized by its agents: as many as a level has all walk, a walker already on its
// way keeps going while the crowd grows, and only past the ceiling do agents stand, with one
// warning for the surface however often it is rebuilt.
TEST(NavigationAgent, EveryAgentOfABigCrowdWalksAndAFullCrowdIsReportedOnce) {
    // Declared before the board so that it also catches warnings from the very first build.
    LogCapture log;
    Board board;
    board.Island(0, 0, 19, 19);
    board.surface.Build();
    NavigationAgent& first = board.Walker({0.5f, 0, 0.5f});
    ASSERT_TRUE(first.SetDestination({19.5f, 0, 0.5f}));
    board.Run(0.5f);
    const Vec3 firstBefore = first.transform().position();
    std::vector<NavigationAgent*> agents;
    for (int i = 0; i < 299; ++i) {
        NavigationAgent& agent =
            board.Walker({0.5f + static_cast<float>(i % 20), 0, 2.5f + static_cast<float>(i / 20)});
        ASSERT_TRUE(agent.isOnNavMesh()) << "agent " << i + 2;
        agents.push_back(&agent);
    }
    for (NavigationAgent* agent : agents)
        ASSERT_TRUE(agent->SetDestination(agent->transform().position() + Vec3(0, 0, 1)));
    board.Run(1.f);
    EXPECT_GT(first.transform().position().x, firstBefore.x + 1.f)
        << "the first walker kept walking";
    EXPECT_TRUE(first.hasPath());
    for (std::size_t i = 0; i < agents.size(); ++i) {
        EXPECT_LT(Horizontal(agents[i]->transform().position(), agents[i]->destination()), 0.2f)
            << "agent " << i + 2;
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);

    // Past the ceiling of 4096 agents.
    for (int i = 300; i < 4098; ++i) {
        SceneObject& walker =
            board.world.CreateObject("Extra " + std::to_string(i), &board.level.transform());
        walker.transform().SetPosition(
            {0.5f + static_cast<float>(i % 20), 0, 0.5f + static_cast<float>(i % 19)});
        walker.AddComponent<NavigationAgent>();
    }
    // Both ways of renewing the mesh are tried, as either could report the full crowd a second
    // time.
    board.surface.Rebuild();
    board.surface.Build();
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning,
                     "NavigationSurface on 'Level': it carries at most 4096 agents; 'Extra 4096' "
                     "and any further ones stand still"));
}

TEST(NavigationAgent, AStoppedAgentBrakesAndResumes) {
    Board board;
    board.Island(0, 0, 9, 0);
    board.surface.Build();
    NavigationAgent& agent = board.Walker({0.5f, 0, 0.5f});
    ASSERT_TRUE(agent.SetDestination({9.5f, 0, 0.5f}));
    board.Run(0.5f);
    agent.SetStopped(true);
    board.Run(1.f);
    // Taken a second after the stop, so the distance covered while braking isn't counted as
    // movement.
    const Vec3 halted = agent.transform().position();
    board.Run(0.5f);
    EXPECT_LT(glm::length(agent.transform().position() - halted), 0.01f);
    EXPECT_TRUE(agent.hasPath());
    agent.SetStopped(false);
    board.Run(4.f);
    EXPECT_LT(Horizontal(agent.transform().position(), {9.5f, 0, 0.5f}), 0.1f);
}

// Walkers that meet step aside for each other; walkers side by side on parallel ways walk
// straight on, untroubled by the ones next to them.
TEST(NavigationAgent, WalkersMeetingHeadOnStepAsideAndBothArrive) {
    Board board;
    board.Island(0, 0, 11, 2);
    board.surface.Build();
    NavigationAgent& east = board.Walker({0.5f, 0, 1.5f});
    NavigationAgent& west = board.Walker({11.5f, 0, 1.5f});
    ASSERT_TRUE(east.SetDestination({11.5f, 0, 1.5f}));
    ASSERT_TRUE(west.SetDestination({0.5f, 0, 1.5f}));
    float closest = 1e9f, aside = 0;
    // Steps frame by frame instead of calling Run, because the closest moment of the pass falls in
    // the middle of the walk and would be missed at its end.
    for (int i = 0; i < static_cast<int>(8.f / kFrame); ++i) {
        board.world.RunFrame(kFrame);
        closest =
            std::min(closest, Horizontal(east.transform().position(), west.transform().position()));
        aside = std::max(aside, std::abs(east.transform().position().z - 1.5f));
    }
    EXPECT_LT(Horizontal(east.transform().position(), {11.5f, 0, 1.5f}), 0.1f);
    EXPECT_LT(Horizontal(west.transform().position(), {0.5f, 0, 1.5f}), 0.1f);
    // Two capsules of radius 0.2 touch at 0.4, so this allows a slight overlap but no walking
    // through.
    EXPECT_GT(closest, 0.35f) << "they passed without walking through each other";
    EXPECT_GT(aside, 0.1f) << "the walker stepped out of the other's way";
}

TEST(NavigationAgent, WalkersSideBySideKeepTheirWays) {
    Board board;
    board.Island(0, 0, 11, 3);
    board.surface.Build();
    std::vector<NavigationAgent*> walkers;
    for (int lane = 0; lane < 4; ++lane) {
        const float z = 0.5f + static_cast<float>(lane);
        NavigationAgent& walker = board.Walker({0.5f, 0, z});
        ASSERT_TRUE(walker.SetDestination({11.5f, 0, z}));
        walkers.push_back(&walker);
    }
    float drift = 0;
    for (int i = 0; i < static_cast<int>(5.f / kFrame); ++i) {
        board.world.RunFrame(kFrame);
        for (int lane = 0; lane < 4; ++lane) {
            const float z = 0.5f + static_cast<float>(lane);
            // Keeps the worst sideways offset of any walker in any frame, so a swerve that is
            // corrected before arrival still shows.
            drift = std::max(
                drift,
                std::abs(walkers[static_cast<std::size_t>(lane)]->transform().position().z - z));
        }
    }
    for (NavigationAgent* walker : walkers)
        EXPECT_LT(Horizontal(walker->transform().position(), walker->destination()), 0.1f);
    EXPECT_LT(drift, 0.02f);
}

TEST(NavigationAgent, WalkingAllocatesNothingPerFrame) {
    Board board;
    board.Island(0, 0, 11, 19);
    board.surface.Build();
    std::vector<NavigationAgent*> agents;
    for (int i = 0; i < 8; ++i) {
        NavigationAgent& agent = board.Walker({0.5f + static_cast<float>(i), 0, 0.5f});
        // The order along x is reversed on the far side, so the ways cross and the walkers have to
        // avoid each other while allocations are counted.
        ASSERT_TRUE(agent.SetDestination({11.5f - static_cast<float>(i), 0, 19.5f}));
        agents.push_back(&agent);
    }
    board.Run(0.5f);  // paths planned, buffers grown
    // Counting starts here, so this has to stay after the warm-up run and directly before the
    // measured one.
    testing_support::AllocationScope scope;
    board.Run(1.f);
    EXPECT_EQ(scope.count(), 0u);
    // The way is at least 19 long. Without this check, agents that had already arrived would give
    // a count of zero that proves nothing.
    EXPECT_TRUE(agents[0]->hasPath()) << "still walking while measured";
}
