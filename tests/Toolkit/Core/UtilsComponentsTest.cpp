/*
 * Tests the component, debug drawing and button grid helpers against real engine worlds. The
 * family tests build small object trees and colliders and compare the components found. The
 * drawing tests call a helper and read back the lines that the render system holds, running frames
 * to let them expire. The grid test plays a scripted press through the input and immediate GUI
 * systems. Resources and Screen are set through static calls, so the tests that change them put
 * them back at the end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/ImmediateGui.h"
#include "src/Toolkit/Core/IMGrid.h"
#include "src/Toolkit/Core/UtilsComponents.h"
#include "src/Toolkit/Core/UtilsDebug.h"
#include "tests/support/TempDirectory.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
namespace Utils = Olvarn::Utils;
using ::testing::ElementsAre;
using ::testing::Pair;

class Crate final : public engine::Component {
public:
    ENGINE_COMPONENT(Crate)
};
class Tag final : public engine::Component {
public:
    ENGINE_COMPONENT(Tag)
};

class Family : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Crate is registered because the prefab test
    // names it as text in a JSON file, and the loader has to find the type from that name.
    static void SetUpTestSuite() {
        engine::RegisterPhysicsTypes();
        engine::ComponentTypes::Register<Crate>();
    }
    engine::World world;
};

TEST_F(Family, SearchesSelfAncestorsAndDescendants) {
    SceneObject& root = world.CreateObject("Root");
    SceneObject& child = world.CreateObject("Child", &root.transform());
    SceneObject& grandchild = world.CreateObject("Grandchild", &child.transform());
    Crate& rootCrate = root.AddComponent<Crate>();
    // The grandchild and the child have no Crate, so the search climbs two levels to the root.
    EXPECT_EQ(Utils::GetComponentSelfOrInParent<Crate>(grandchild), &rootCrate);
    Crate& own = grandchild.AddComponent<Crate>();
    EXPECT_EQ(Utils::GetComponentSelfOrInParent<Crate>(grandchild.transform()), &own);
    EXPECT_EQ(Utils::GetComponentSelfOrInParent<Tag>(grandchild), nullptr);

    child.SetActive(false);
    EXPECT_THAT(Utils::GetComponentsSelfAndChildren<Crate>(root), ElementsAre(&rootCrate, &own))
        << "the inactive branch counts";
    // The child has no Crate and adds no entry, so three inputs give two results.
    const std::vector<engine::Component*> components{&root.transform(), &child.transform(),
                                                     &grandchild.transform()};
    EXPECT_THAT(Utils::GetComponents<Crate>(components), ElementsAre(&rootCrate, &own));

    // The first call adds the Tag and the second returns the same one, so the object ends up with
    // one Tag and not two.
    Tag& tag = Utils::GetOrAddComponent<Tag>(child.transform());
    EXPECT_EQ(&Utils::GetOrAddComponent<Tag>(child.transform()), &tag);
    EXPECT_EQ(child.GetComponents<Tag>().size(), 1u);
}

TEST_F(Family, LayersGoDownTheWholeTreeAndActivationChangesOnlyWhenItDiffers) {
    SceneObject& root = world.CreateObject("Root");
    SceneObject& child = world.CreateObject("Child", &root.transform());
    // The child is switched off before the layer changes, which shows that an inactive object does
    // not stop the change from reaching the grandchild.
    child.SetActive(false);
    SceneObject& grandchild = world.CreateObject("Grandchild", &child.transform());
    Utils::ChangeLayerWithChildren(root, 5);
    EXPECT_EQ(root.layer(), 5);
    EXPECT_EQ(grandchild.layer(), 5);
    Utils::SetActiveIfNot(child, false);
    EXPECT_FALSE(child.activeSelf());
    Utils::SetActiveIfNot(child, true);
    EXPECT_TRUE(child.activeSelf());
}

TEST_F(Family, ProbesFindWhatRestsOnTopAndWhatOverlapsTheBox) {
    SceneObject& table = world.CreateObject("Table");
    auto& top = table.AddComponent<engine::BoxCollider>();
    // The table is 1 high around y = 0, so its top face lies at y = 0.5. The box and the plain
    // collider are centred over it at y = 1, while the far one stands 10 units to the side.
    top.SetSize({2, 1, 2});
    SceneObject& box = world.CreateObject("Box");
    box.transform().SetPosition({0, 1, 0});
    box.AddComponent<engine::BoxCollider>();
    Crate& crate = box.AddComponent<Crate>();
    SceneObject& plain = world.CreateObject("Plain");
    plain.transform().SetPosition({0.5f, 1, 0.5f});
    plain.AddComponent<engine::BoxCollider>().SetSize({0.2f, 0.2f, 0.2f});
    SceneObject& far = world.CreateObject("Far");
    far.transform().SetPosition({10, 1, 0});
    far.AddComponent<engine::BoxCollider>();
    world.RunFrame(1.f / 60);

    const auto above =
        Utils::FindAbove<Crate>(top, 1.f, engine::kAllLayers, engine::TriggerHandling::Collide);
    // There is one entry for each collider found, not for each Crate: the box gives its Crate, the
    // plain collider gives null. Callers have to check for null before they use an entry.
    EXPECT_THAT(above, ::testing::UnorderedElementsAre(&crate, nullptr))
        << "the plain box gives an empty entry";
    // With 5 the same two colliders are no longer found, so this number is not a reach that takes
    // in everything below it.
    EXPECT_TRUE(
        Utils::FindAbove<Crate>(top, 5.f, engine::kAllLayers, engine::TriggerHandling::Collide)
            .empty());

    const auto overlapping =
        Utils::Overlap(top, engine::kAllLayers, engine::TriggerHandling::Collide);
    // The collider that is asked about is in its own result, so a caller who wants only the others
    // must filter it out.
    EXPECT_THAT(overlapping, ::testing::Contains(&top));
    EXPECT_THAT(overlapping,
                ::testing::Not(::testing::Contains(far.GetComponent<engine::BoxCollider>())));
}

TEST_F(Family, PrefabsLoadByTheirTypeName) {
    testing_support::TempDirectory root;
    // The file is named after the type, as LoadPrefab gets no name. The stream is a temporary that
    // closes at the end of this statement, so the text is on disk before the load.
    std::ofstream(root.path() / "Crate.json")
        << R"({"name": "Crate", "components": [{"type": "Crate"}]})";
    engine::Resources::SetRoot(root.path());
    Crate* crate = Utils::LoadPrefab<Crate>();
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->sceneObject().name(), "Crate");
    engine::LogCapture log;
    // The folder has no file for Tag, and the result is null instead of an exception.
    EXPECT_EQ(Utils::LoadPrefab<Tag>(), nullptr);
    // Drops what was loaded and resets the root, which would otherwise still name the temporary
    // folder in later tests.
    engine::Resources::UnloadAll();
    engine::Resources::SetRoot({});
}

// ---- Debug drawing ----

class Drawing : public ::testing::Test {
protected:
    // Reduces the current debug lines to their end points, in the order the render system holds
    // them, so the tests can compare plain pairs.
    std::vector<std::pair<Vec3, Vec3>> Lines() {
        std::vector<std::pair<Vec3, Vec3>> lines;
        for (const auto& line : world.System<engine::RenderSystem>().debugLines())
            lines.emplace_back(line.from, line.to);
        return lines;
    }
    engine::World world;
};

TEST_F(Drawing, GizmoShapesAreTheirLines) {
    const std::vector<Vec3> triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three points give three lines, because the last point is joined to the first.
    Utils::DrawWireFrame(triangle);
    EXPECT_THAT(Lines(),
                ElementsAre(Pair(Vec3(0, 0, 0), Vec3(1, 0, 0)), Pair(Vec3(1, 0, 0), Vec3(0, 1, 0)),
                            Pair(Vec3(0, 1, 0), Vec3(0, 0, 0))));
    // Running a frame between shapes clears the previous gizmos, so each check sees one shape
    // alone.
    world.RunFrame(1.f / 60);
    EXPECT_TRUE(Lines().empty()) << "gizmos last one frame";

    Utils::DrawLineGizmos(std::vector<engine::Vec2>{{0, 0}, {2, 0}, {2, 2}});
    EXPECT_EQ(Lines().size(), 2u) << "not closed";
    world.RunFrame(1.f / 60);
    // The bounds are given as centre and half size, so the corners lie at -1 and 1. The cross is
    // two diagonals through the centre.
    Utils::DrawGizmosCross(engine::Bounds{{0, 0, 0}, {1, 1, 1}});
    EXPECT_THAT(Lines(), ElementsAre(Pair(Vec3(-1, -1, -1), Vec3(1, 1, 1)),
                                     Pair(Vec3(-1, 1, -1), Vec3(1, -1, 1))));
    world.RunFrame(1.f / 60);
    // 0.5 is the reach to each side, not the full length: on x the line runs from 1 - 0.5 to 1 +
    // 0.5.
    Utils::DrawGizmosPoint({1, 2, 3}, 0.5f);
    EXPECT_THAT(Lines(), ElementsAre(Pair(Vec3(0.5f, 2, 3), Vec3(1.5f, 2, 3)),
                                     Pair(Vec3(1, 1.5f, 3), Vec3(1, 2.5f, 3)),
                                     Pair(Vec3(1, 2, 2.5f), Vec3(1, 2, 3.5f))));
    world.RunFrame(1.f / 60);

    // The gizmo matrix is shared state. It is read first to show that the helper leaves nothing
    // behind that would shift later drawings.
    const engine::Mat4 before = engine::Gizmos::matrix();
    Utils::DrawGizmosWireCubeWithRotate({5, 0, 0}, engine::QuatFromEulerDegrees({0, 45, 0}),
                                        {2, 2, 2});
    const auto cube = Lines();
    ASSERT_EQ(cube.size(), 12u);
    for (const auto& [from, to] : cube) {
        // Both distances hold for any rotation about the cube's own centre: edges of length 2, and
        // corners sqrt(1 + 1 + 1) away from (5, 0, 0). A rotation about the world origin would
        // move the centre and fail the second check.
        EXPECT_NEAR(glm::distance(from, to), 2.f, 1e-4f);
        EXPECT_NEAR(glm::distance(from, Vec3(5, 0, 0)), std::sqrt(3.f), 1e-4f)
            << "corners around the centre";
    }
    EXPECT_EQ(engine::Gizmos::matrix(), before) << "the matrix is restored";
}

TEST_F(Drawing, TimedLinesStayForTheirDuration) {
    // Here the second argument is the full size, unlike the point gizmo above: a y size of 4
    // around 1 gives -1 to 3.
    Utils::Debug::DrawCross({1, 1, 1}, {2, 4, 6}, {1, 0, 0, 1}, 0.5f);
    EXPECT_THAT(Lines(),
                ElementsAre(Pair(Vec3(0, 1, 1), Vec3(2, 1, 1)), Pair(Vec3(1, -1, 1), Vec3(1, 3, 1)),
                            Pair(Vec3(1, 1, -2), Vec3(1, 1, 4))));
    const std::vector<Vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The three lines of the cross are still alive, so the count is 3 + 4 = 7.
    Utils::Debug::DrawLines({0, 1, 0, 1}, 0.5f, square);
    EXPECT_EQ(Lines().size(), 7u) << "four edges, closed";
    world.RunFrame(1.f / 60);
    EXPECT_EQ(Lines().size(), 7u);
    // Together with the frame above this makes 41 frames, about 0.68 seconds, which is past the
    // duration of 0.5.
    for (int i = 0; i < 40; ++i) world.RunFrame(1.f / 60);
    EXPECT_TRUE(Lines().empty());
}

// ---- Immediate-mode grid ----

TEST(IMGridButtons, APressInACellClicksThatCellsButton) {
    // The cell size follows from the screen size: 400 / 4 and 800 / 8 both give 100.
    engine::Screen::SetSize(400, 800);
    {
        // The inner block ends the world before the screen size is reset.
        engine::World world;
        const Olvarn::IMGrid grid(4, 8);
        EXPECT_FLOAT_EQ(grid._gridWidth(), 100.f);
        EXPECT_FLOAT_EQ(grid._gridHeight(), 100.f);
        std::vector<std::pair<int, int>> cells;
        grid.Foreach([&](int x, int y) { cells.emplace_back(x, y); });
        ASSERT_EQ(cells.size(), 32u);
        EXPECT_EQ(cells[1], std::make_pair(0, 1)) << "x outer, y inner";

        std::vector<std::pair<int, int>> clicked;
        // The callback runs during the frames below and refers to grid and clicked, so both must
        // live until the last frame.
        world.System<engine::ImmediateGui>().AddScreen([&] {
            grid.Foreach([&](int x, int y) {
                // Here x and y are captured by value, so each action keeps the numbers of its own
                // cell.
                grid.Button(x, y, "cell", [&clicked, x, y] { clicked.emplace_back(x, y); });
            });
            grid.Button(0, 0, "no action", nullptr);
        });
        // SetSource takes ownership and hands back the installed source. The cast is valid because
        // that source was created as a ScriptedInputSource in the same expression.
        auto& script = static_cast<engine::ScriptedInputSource&>(
            *world.System<engine::InputSystem>().SetSource(
                std::make_unique<engine::ScriptedInputSource>()));
        // Cell (2, 1) spans x 200..300 and y 100..200 from the top, so y 600..700 from the bottom.
        script.MoveTo(engine::kMousePointerId, {250, 650})
            .Wait(2)
            .Press(engine::kMousePointerId, {250, 650})
            .Wait(2)
            .Release(engine::kMousePointerId)
            .Wait(2);
        for (int i = 0; i < 8; ++i) world.RunFrame(1.f / 60);
        // Exactly one entry: press and release together count as one click, and no other cell
        // reacts.
        EXPECT_THAT(clicked, ElementsAre(std::make_pair(2, 1)));
        world.Shutdown();
    }
    engine::Screen::Reset();
}

}  // namespace
