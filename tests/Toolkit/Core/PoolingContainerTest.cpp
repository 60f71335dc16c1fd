/*
 * Runs a component pool inside a live World and checks which copies it makes, reuses and reports.
 * The fixture gives a template and a container to a counting subclass, so a test can tell a fresh
 * copy from a reused one by whether the count moved. A copy is free or used by its own active
 * flag: Get hands out a free one or makes another, and CollectAll frees them again. Setup has to
 * come before Get, which throws otherwise.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "src/Toolkit/Core/PoolingContainer.h"

namespace {

class Cell final : public engine::Component {
public:
    ENGINE_COMPONENT(Cell)
};

// A subclass that counts what it makes through the virtual slot.
class CountingPool final : public Olvarn::PoolingContainer<Cell> {
public:
    // Rises when a copy is made and stays put when one is reused, so Get, Get, CollectAll, Get,
    // Get leaves it at 2.
    int generated = 0;
    using PoolingContainer::FindOne;

protected:
    Cell& Generate() override {
        ++generated;
        return PoolingContainer::Generate();
    }
};

class PoolingContainerTest : public ::testing::Test {
protected:
    PoolingContainerTest() {
        engine::SceneObject& original = world.CreateTemplateObject("Cell");
        // Position, scale and rotation all differ from the defaults to show which of them a copy
        // inherits: scale and the 90 degree turn carry over, the position does not.
        original.transform().SetLocalPosition({5, 6, 7});
        original.transform().SetLocalScale({2, 3, 4});
        original.transform().SetLocalEulerAngles({0, 90, 0});
        prefab = &original.AddComponent<Cell>();
        container = &world.CreateObject("Container").transform();
        container->SetLocalPosition({100, 0, 0});
        pool.Setup(prefab, container);
    }

    std::vector<std::string> UsedNames() const {
        std::vector<std::string> names;
        for (Cell& cell : pool.GetUsedAll()) names.push_back(cell.sceneObject().name());
        return names;
    }

    // Declared before the pool, so it is destroyed after it.
    engine::World world;
    Cell* prefab = nullptr;
    engine::Transform* container = nullptr;
    CountingPool pool;
};

TEST_F(PoolingContainerTest, GetMakesNamedActiveCopiesUnderTheContainer) {
    EXPECT_EQ(pool.prefab().get(), prefab);
    Cell& first = pool.Get();
    Cell& second = pool.Get();
    EXPECT_EQ(first.sceneObject().name(), "Cell_0");
    EXPECT_EQ(second.sceneObject().name(), "Cell_1");
    EXPECT_TRUE(first.sceneObject().activeSelf());
    EXPECT_EQ(first.transform().parent(), container);
    EXPECT_EQ(first.transform().localPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(first.transform().localScale(), (engine::Vec3{2, 3, 4}));
    EXPECT_NEAR(first.transform().localEulerAngles().y, 90.f, 1e-3f);
    EXPECT_EQ(pool.generated, 2);
}

TEST_F(PoolingContainerTest, CollectAllFreesEveryCopyAndGetReusesThemInCreationOrder) {
    Cell& a = pool.Get();
    Cell& b = pool.Get();
    engine::Transform& elsewhere = world.CreateObject("Elsewhere").transform();
    elsewhere.SetLocalPosition({0, 50, 0});
    b.transform().SetParent(&elsewhere, false);
    // Places b at (0, 50, 0) + (1, 0, 0) = (1, 50, 0) in the world. Back under the container at x
    // = 100, that same place is local (-99, 50, 0).
    b.transform().SetLocalPosition({1, 0, 0});

    pool.CollectAll();
    EXPECT_FALSE(a.sceneObject().activeSelf());
    EXPECT_FALSE(b.sceneObject().activeSelf());
    EXPECT_EQ(b.transform().parent(), container);
    EXPECT_EQ(b.transform().position(), (engine::Vec3{1, 50, 0}));  // kept its world pose

    EXPECT_EQ(&pool.Get(), &a);
    EXPECT_EQ(&pool.Get(), &b);
    EXPECT_EQ(pool.generated, 2);
    EXPECT_EQ(pool.Get().sceneObject().name(), "Cell_2");
}

TEST_F(PoolingContainerTest, PrepareCountsExistingCopiesAndActivatesNothing) {
    pool.Get();
    // The argument is a total, not an increment: one copy exists, so one more is made, and the Get
    // below takes that idle copy instead of generating a third.
    pool.Prepare(2);
    pool.Get();
    ASSERT_EQ(pool.generated, 2);
    pool.CollectAll();
    pool.Get();
    pool.Prepare(3);
    EXPECT_EQ(pool.generated, 3);
    EXPECT_EQ(UsedNames(), std::vector<std::string>{"Cell_0"});
    // A target below the current total, even a negative one, makes nothing.
    pool.Prepare(1);
    pool.Prepare(-4);
    EXPECT_EQ(pool.generated, 3);
}

TEST_F(PoolingContainerTest, StateIsTheCopysOwnActiveFlag) {
    Cell& a = pool.Get();
    Cell& b = pool.Get();
    Cell& c = pool.Get();
    // Deactivated by its user, somewhere else: free, and handed out next.
    engine::Transform& elsewhere = world.CreateObject("Elsewhere").transform();
    b.transform().SetParent(&elsewhere);
    b.sceneObject().SetActive(false);
    EXPECT_TRUE(CountingPool::CanUse(b));
    // Hidden by an inactive parent but its own flag is set: still used.
    elsewhere.sceneObject().SetActive(false);
    c.transform().SetParent(&elsewhere);
    EXPECT_FALSE(c.sceneObject().activeInHierarchy());
    EXPECT_TRUE(CountingPool::IsUsed(c));

    EXPECT_EQ(pool.FindOne(false), &b);
    EXPECT_EQ(pool.FindOne(true), &a);
    EXPECT_EQ(UsedNames(), (std::vector<std::string>{"Cell_0", "Cell_2"}));
    EXPECT_EQ(pool.GetUsedList(), (std::vector<Cell*>{&a, &c}));
    EXPECT_EQ(&pool.Get(), &b);
    EXPECT_EQ(pool.generated, 3);
}

TEST_F(PoolingContainerTest, GrowingDuringALazyWalkFailsTheWalk) {
    pool.Get();
    pool.Get();
    EXPECT_THROW(
        {
            for (Cell& cell : pool.GetUsedAll()) {
                (void)cell;
                // Both copies are in use, so this Get adds a third, and the walk throws when it
                // tries to go on.
                pool.Get();
            }
        },
        engine::InvalidOperationError);
    // The snapshot is safe to extend while walking.
    int seen = 0;
    for (Cell* cell : pool.GetUsedList()) {
        (void)cell;
        pool.Get();
        ++seen;
    }
    // Two copies plus the one added before the throw; a second step of the failed walk would have
    // left four.
    EXPECT_EQ(seen, 3);
}

TEST_F(PoolingContainerTest, MissingTemplateOrContainerAndDestroyedCopiesThrow) {
    Olvarn::PoolingContainer<Cell> empty;
    EXPECT_THROW(empty.Get(), engine::NullReferenceError);
    empty.Setup(prefab, nullptr);
    EXPECT_THROW(empty.Get(), engine::NullReferenceError);

    Cell& a = pool.Get();
    // The pool still holds the destroyed copy, so later calls run into it and throw instead of
    // skipping it.
    world.Destroy(a.sceneObject());
    EXPECT_THROW(pool.Get(), engine::DestroyedObjectError);
    EXPECT_THROW((void)pool.GetUsedList(), engine::DestroyedObjectError);
}

class Owner final : public engine::Component {
public:
    ENGINE_COMPONENT(Owner)
    void VisitFields(engine::FieldVisitor& v) override { v("_pool", pool); }
    Olvarn::PoolingContainer<Cell> pool;
};

TEST_F(PoolingContainerTest, IsASavedSettingOfItsOwner) {
    engine::SceneObject& ownerObject = world.CreateObject("Owner");
    Owner& owner = ownerObject.AddComponent<Owner>();
    owner.pool.Setup(prefab, container);
    // Gives the original a used copy, so the empty list below shows that instantiating the owner
    // carries over the template reference but not the pool's contents.
    owner.pool.Get();
    const Owner& copy = *world.Instantiate(ownerObject).GetComponent<Owner>();
    EXPECT_EQ(copy.pool.prefab().get(), prefab);
    EXPECT_TRUE(copy.pool.GetUsedList().empty());  // the copies are not saved
}

}  // namespace
