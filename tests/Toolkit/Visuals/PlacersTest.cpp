// Grid, random and heap placement of template copies, deterministic under a fixed seed.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "src/Toolkit/Visuals/Heaper.h"
#include "src/Toolkit/Visuals/Placers.h"
#include "tests/support/FieldSetter.h"

using namespace engine;

namespace {

// Remembers the cells it was told, in a list shared by every copy.
class CellNote final : public Component, public Olvarn::IPlaced {
public:
    ENGINE_COMPONENT(CellNote)
    void OnPlace(IVec3 cell) override { cells().push_back(cell); }
    // The list is made on first use and lives until the program ends, so it outlasts each test's
    // World and has to be emptied by the fixture.
    static std::vector<IVec3>& cells() {
        static std::vector<IVec3> list;
        return list;
    }
};

struct Placing : testing::Test {
    Placing() {
        // The placers draw from a global generator. Seeding it before every test keeps a result
        // from depending on which tests ran earlier.
        Random::Seed(7);
        CellNote::cells().clear();
        root = &world.CreateObject("Root");
        tree = &world.CreateTemplateObject("Tree");
        tree->AddComponent<CellNote>();
        tree->AddComponent<CellNote>();  // only the first hears
        rock = &world.CreateTemplateObject("Rock");
    }
    // A placer set up out of sight, then made in the scene, where its creation places.
    template <class Placer>
    Placer& Make(const std::vector<typename Placer::Param>& params) {
        // Placement happens on creation, so the parameters have to be in place before the
        // component comes alive in the scene. The template carries them and Instantiate makes the
        // live copy.
        SceneObject& holder = world.CreateTemplateObject("Placer");
        holder.AddComponent<Placer>().paramList() = params;
        return *world.Instantiate(holder).template GetComponent<Placer>();
    }
    template <class Param>
    Param Record(IVec3 grid, Vec3 size, std::vector<SceneObject*> prefabs) {
        Param param;
        // The bounds take a centre and half the size: a size of (6, 0, 4) is stored as (3, 0, 2).
        param._bounds = {{0, 0, 0}, size * 0.5f};
        param._grid = grid;
        for (SceneObject* prefab : prefabs) param._prefabs.emplace_back(&prefab->transform());
        param._root = Handle<Transform>(&root->transform());
        return param;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& child : root->children()) names.push_back(child->name());
        return names;
    }

    World world;
    SceneObject* root = nullptr;
    SceneObject* tree = nullptr;
    SceneObject* rock = nullptr;
};

}  // namespace

// The cells run with x outermost and z innermost, 3 * 1 * 2 = 6 of them, and each copy's name
// carries its cell.
TEST_F(Placing, AGridFillsEveryCellInOrderAndTellsTheFirstListener) {
    auto& placer =
        Make<Olvarn::GridPlacer>({Record<Olvarn::GridPlacer::Param>({3, 1, 2}, {6, 0, 4}, {tree})});
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Tree(0, 0, 0)", "Tree(0, 0, 1)", "Tree(1, 0, 0)",
                                        "Tree(1, 0, 1)", "Tree(2, 0, 0)", "Tree(2, 0, 1)"}));
    // Six entries, not twelve: each tree has two listeners and only one is told.
    EXPECT_EQ(
        CellNote::cells(),
        (std::vector<IVec3>{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}}));
    const auto copies = placer.GenerateList();
    ASSERT_EQ(copies.size(), 6u);
    // A cell is 6 / 3 = 2 wide and 4 / 2 = 2 deep, so the first centre is at x = -3 + 1 = -2 and z
    // = -2 + 1 = -1.
    EXPECT_EQ(copies[0]->position(), (Vec3{-2, 0, -1}))
        << "cells of 2 x 0 x 2, centred; a size of 0 keeps the centre";
    EXPECT_EQ(copies[5]->position(), (Vec3{2, 0, 1}));
}

TEST_F(Placing, ARotatedRootMovesTheCentreButTheGridKeepsToTheWorldAxes) {
    root->transform().SetPosition({10, 0, 0});
    root->transform().SetRotation(QuatFromEulerDegrees({0, 90, 0}));
    auto record = Record<Olvarn::GridPlacer::Param>({2, 1, 1}, {2, 1, 1}, {tree});
    record._bounds.center = {0, 0, 1};  // one unit along the root's forward: world +x
    auto& placer = Make<Olvarn::GridPlacer>({record});
    const auto copies = placer.GenerateList();
    // The centre lands at x = 10 + 1 = 11, and the two cells of width 1 lie half a unit to either
    // side along world x. Had the grid turned with the root, the copies would be spread along z
    // instead.
    EXPECT_NEAR(glm::distance(copies[0]->position(), Vec3(10.5f, 0, 0)), 0, 1e-4f);
    EXPECT_NEAR(glm::distance(copies[1]->position(), Vec3(11.5f, 0, 0)), 0, 1e-4f);
}

TEST_F(Placing, RandomPlacementIsTheSameUnderTheSameSeedAndNeverSharesACell) {
    auto record = Record<Olvarn::RandomPlacer::Param>({4, 1, 4}, {4, 1, 4}, {tree, rock});
    record._min = 6;
    record._max = 7;
    auto run = [&] {
        // Seeding inside the run makes both runs draw the same numbers; seeding once outside would
        // let the second continue the sequence.
        Random::Seed(42);
        // The loop relies on Destroy taking the child off the root at once; if that were put off
        // to the end of a frame, it would never finish.
        while (root->transform().childCount() > 0)
            world.Destroy(root->transform().GetChild(0).sceneObject());
        auto& placer = Make<Olvarn::RandomPlacer>({record});
        // Names and positions are copied out because the next run destroys the objects they come
        // from.
        std::vector<std::pair<std::string, Vec3>> placed;
        for (const auto& copy : placer.placed())
            placed.emplace_back(copy->sceneObject().name(), copy->position());
        return placed;
    };
    const auto first = run();
    ASSERT_EQ(first.size(), 6u) << "min 6, max 7: always 6";
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_NE(first[i].first.find(Str("(", i, ")")), std::string::npos) << first[i].first;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(first[i].second, first[j].second) << "cells are not shared";
    }
    // The names are compared too, so the choice between tree and rock has to repeat as well as the
    // cells.
    EXPECT_EQ(run(), first);
}

// When no free cell is left the placer stops short of the number asked for, instead of searching
// on or using a cell twice.
TEST_F(Placing, AOneCellGridTakesOneCopyAndStopsWhenItsCellIsTaken) {
    auto& placer = Make<Olvarn::RandomPlacer>(
        {Record<Olvarn::RandomPlacer::Param>({1, 1, 1}, {1, 1, 1}, {rock})});
    EXPECT_EQ(placer.placed().size(), 1u) << "the defaults ask for 10 to 19";
    EXPECT_EQ(Names(), (std::vector<std::string>{"Rock(0)"}));
}

// Each copy's height in the box, h from 0 to 1, limits both its sideways offset and its turn, so
// the heap narrows to a point of upright copies.
TEST_F(Placing, HeapsAreWideAtTheBottomUprightAtTheTopAndReplacedByTheNextHeap) {
    root->transform().SetPosition({0, 5, 0});
    SceneObject& holder = world.CreateObject("Heap");
    auto& heaper = holder.AddComponent<Olvarn::Heaper>();
    testing_support::SetField<EngineObject*>(heaper, "_headpedRoot", &root->transform());
    Random::Seed(3);
    heaper.Heap(*rock, 40);
    ASSERT_EQ(heaper.heaped().size(), 40u);
    for (const auto& copy : heaper.heaped()) {
        const Vec3 p = copy->transform().position();
        const float h = p.y - 4.5f;  // the default box of height 1 around the root at 5
        EXPECT_GE(h, 0.f);
        EXPECT_LE(h, 1.f);
        // The spread shrinks linearly with height: half of (1 - h) to each side.
        EXPECT_LE(std::abs(p.x), 0.5f * (1 - h) + 1e-4f);
        EXPECT_LE(std::abs(p.z), 0.5f * (1 - h) + 1e-4f);
        // This is the whole turn about whatever axis it has. At h = 0.75 it may be at most 180 *
        // 0.25 = 45 degrees, and at the top none.
        const float turn = std::abs(glm::degrees(glm::angle(copy->transform().rotation())));
        EXPECT_LE(turn, 180.f * (1 - h) + 0.01f);
    }
    std::vector<Vec3> firstHeap;
    for (const auto& copy : heaper.heaped()) firstHeap.push_back(copy->transform().position());
    Random::Seed(3);
    // The handles are copied before the next Heap replaces the list. A handle can still be asked
    // whether its object lives after that object is destroyed.
    const auto old = heaper.heaped();
    heaper.Heap(*rock, 40);
    for (const auto& gone : old) EXPECT_FALSE(gone.IsAlive()) << "the last heap is destroyed";
    for (std::size_t i = 0; i < firstHeap.size(); ++i) {
        EXPECT_EQ(heaper.heaped()[i]->transform().position(), firstHeap[i])
            << "same seed, same heap";
    }
    // A count of zero still removes the previous heap, so it serves to clear the root.
    heaper.Heap(*rock, 0);
    EXPECT_TRUE(heaper.heaped().empty());
    EXPECT_EQ(root->transform().childCount(), 0);
}
