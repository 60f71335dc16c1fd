/*
 * Checks what instantiating an object tree carries over. Fields that a component lists for
 * visiting are copied, handles into the tree are turned to the copied tree, handles out of it
 * stay, and other fields start at their defaults. The fixture builds a template tree and one
 * object outside it; its tests instantiate that tree and compare the result with the source. One
 * further test, without the fixture, covers a source that has already been destroyed.
 */
#include <gtest/gtest.h>

#include "tests/core/TestComponents.h"

using namespace engine;
using core_test::Recorder;
using core_test::Settings;

namespace {

struct TemplateFixture : ::testing::Test {
    World world;
    SceneObject* original = nullptr;
    SceneObject* outside = nullptr;

    void SetUp() override {
        outside = &world.CreateObject("Outside");
        original = &world.CreateTemplateObject("Piece");
        original->transform().SetLocalPosition({1, 2, 3});
        original->SetLayer(4);
        SceneObject& cell = world.CreateObject("Cell", &original->transform());
        cell.SetActive(false);
        auto& settings = original->AddComponent<Settings>();
        settings._count = 7;
        settings._label = "piece";
        settings._values = {1, 2, 3};
        settings._target = &cell.transform();                // inside the tree: remapped
        settings._peer = outside->AddComponent<Settings>();  // outside: kept
        settings._objects = {cell, *outside};
        // Differs from the default of 0, so a copy that wrongly took it over would show.
        settings.runTimeCounter = 42;
    }
};

}  // namespace

TEST_F(TemplateFixture, CopyDuplicatesTheTreeAndItsSavedFields) {
    Transform& parent = world.CreateObject("Parent").transform();
    // The offset tells the two pose modes apart: the copy must read (1, 2, 3) locally, while
    // keeping the world pose would give (-99, 2, 3).
    parent.SetLocalPosition({100, 0, 0});
    SceneObject& copy = world.Instantiate(*original, &parent);

    EXPECT_EQ(copy.name(), "Piece");
    EXPECT_EQ(copy.layer(), 4);
    EXPECT_EQ(copy.transform().localPosition(), Vec3(1, 2, 3));  // local pose kept
    ASSERT_EQ(copy.transform().childCount(), 1);
    SceneObject& cellCopy = copy.transform().GetChild(0).sceneObject();
    EXPECT_FALSE(cellCopy.activeSelf());

    auto* settings = copy.GetComponent<Settings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->_count, 7);
    EXPECT_EQ(settings->_label, "piece");
    EXPECT_EQ(settings->_values, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(settings->runTimeCounter, 0);  // run-time fields start at their defaults
    EXPECT_EQ(settings->_target.get(), &cellCopy.transform());
    EXPECT_EQ(settings->_peer.get(), outside->GetComponent<Settings>());
    ASSERT_EQ(settings->_objects.size(), 2u);
    EXPECT_EQ(settings->_objects[0].get(), &cellCopy);
    EXPECT_EQ(settings->_objects[1].get(), outside);
}

// Counts its hooks in a static journal, so copies report too.
class Counted final : public Component {
public:
    ENGINE_COMPONENT(Counted)
    static inline std::vector<std::string> journal;
    // The name comes from the owner, and a copy keeps its name, so template and copy write the
    // same text. The check for an empty journal before instantiating is what tells them apart.
    void OnCreated() override { journal.push_back(sceneObject().name() + ".created"); }
    void OnEnabled() override { journal.push_back(sceneObject().name() + ".enabled"); }
};

TEST_F(TemplateFixture, TemplateRunsNoHooksButItsCopyDoesWithinTheCall) {
    // The journal is static and keeps its entries from one test to the next.
    Counted::journal.clear();
    original->AddComponent<Counted>();
    original->transform().GetChild(0).sceneObject().AddComponent<Counted>();
    world.RunFrame(0.016f);
    EXPECT_TRUE(Counted::journal.empty());

    world.Instantiate(*original);
    // The inactive child's hooks wait for its activation.
    EXPECT_EQ(Counted::journal, (std::vector<std::string>{"Piece.created", "Piece.enabled"}));
}

TEST_F(TemplateFixture, KeepWorldPoseOption) {
    Transform& parent = world.CreateObject("Parent").transform();
    parent.SetLocalPosition({100, 0, 0});
    SceneObject& copy = world.Instantiate(*original, &parent, true);
    // World x stays 1 below a parent at x 100, so the local x has to become -99.
    EXPECT_EQ(copy.transform().position(), Vec3(1, 2, 3));
}

TEST(Instantiate, CopyOfADestroyedObjectIsRefused) {
    World world;
    SceneObject& object = world.CreateObject("Gone");
    world.Destroy(object);
    EXPECT_THROW(world.Instantiate(object), DestroyedObjectError);
}
