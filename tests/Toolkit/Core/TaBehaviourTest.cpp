/*
 * Tests how TaBehaviour looks up components on its own object, its ancestors and its descendants,
 * and what it remembers afterwards. The fixture builds a chain of three objects with a Subject on
 * the middle one; the tests add, destroy or deactivate components around it and then ask the
 * Subject again. Two caches are told apart: a handle passed in by the caller, which stores only
 * hits, and a cache by type, which also stores misses. The fixture makes a new world for each
 * test, so no cached result passes from one to the next.
 */
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "src/Toolkit/Core/TaBehaviour.h"

namespace {

class Probe final : public engine::Component {
public:
    ENGINE_COMPONENT(Probe)
};

class IMarker {
public:
    virtual ~IMarker() = default;
    virtual int mark() const = 0;
};

// Reachable both as a component of its own type and through IMarker, so lookups by interface can
// be tested.
class Marker final : public engine::Component, public IMarker {
public:
    ENGINE_COMPONENT(Marker)
    int mark() const override { return 7; }
};

// Opens the protected lookups to the tests.
class Subject final : public Olvarn::TaBehaviour {
public:
    ENGINE_COMPONENT(Subject)
    using TaBehaviour::_animator;
    using TaBehaviour::_collider;
    using TaBehaviour::_rigidbody;
    using TaBehaviour::ReturnOrGet;
    using TaBehaviour::ReturnOrGetChildren;
    using TaBehaviour::ReturnOrGetParent;
    engine::Handle<Probe> probeInternal;
};

class TaBehaviourTest : public ::testing::Test {
protected:
    // Builds the chain from the top down, because each object takes the transform of the one above
    // it.
    TaBehaviourTest()
        : parent(world.CreateObject("Parent")),
          self(world.CreateObject("Self", &parent.transform())),
          child(world.CreateObject("Child", &self.transform())),
          subject(self.AddComponent<Subject>()) {}

    // Must stay the first field: members are initialised in order of declaration, and the objects
    // below are created from this world.
    engine::World world;
    engine::SceneObject& parent;
    engine::SceneObject& self;
    engine::SceneObject& child;
    Subject& subject;
};

TEST_F(TaBehaviourTest, FieldCacheSearchesAgainUntilItFindsSomething) {
    // A miss leaves the handle unset, which is why the same call can find the Probe added later.
    EXPECT_FALSE(subject.ReturnOrGet(subject.probeInternal).IsSet());
    EXPECT_FALSE(subject.probeInternal.IsSet());
    Probe& added = self.AddComponent<Probe>();
    EXPECT_EQ(subject.ReturnOrGet(subject.probeInternal).get(), &added);
    // Once set it is returned without a search, even after its component is gone.
    world.Destroy(added);
    // A second, living Probe shows that no search takes place: a search would return this one
    // instead of the dead handle.
    self.AddComponent<Probe>();
    const engine::Handle<Probe> cached = subject.ReturnOrGet(subject.probeInternal);
    // Set and alive are separate states. A cached handle to a destroyed component still counts as
    // set, and using it throws, so callers have to check IsAlive.
    EXPECT_TRUE(cached.IsSet());
    EXPECT_FALSE(cached.IsAlive());
    EXPECT_THROW((void)cached->enabled(), engine::DestroyedObjectError);
}

TEST_F(TaBehaviourTest, SiblingPropertiesCacheOnlyWhatTheyFind) {
    EXPECT_FALSE(subject._collider().IsSet());
    EXPECT_FALSE(subject._rigidbody().IsSet());
    // The two misses above were not kept, so components added now are found.
    auto& box = self.AddComponent<engine::BoxCollider>();
    auto& body = self.AddComponent<engine::RigidBody>();
    EXPECT_EQ(subject._collider().get(), &box);
    EXPECT_EQ(subject._rigidbody().get(), &body);
    // Cached: a second collider does not replace the first.
    self.AddComponent<engine::SphereCollider>();
    EXPECT_EQ(subject._collider().get(), &box);

    // The animator prefers the object's own over a descendant's.
    auto& childAnimator = child.AddComponent<engine::Animator>();
    engine::Handle<engine::Animator> fromChild = subject._animator();
    EXPECT_EQ(fromChild.get(), &childAnimator);
}

TEST_F(TaBehaviourTest, AnimatorOnTheObjectItselfWinsOverOneOnAChild) {
    // The child's animator is added first, so the result cannot come from the order of adding.
    child.AddComponent<engine::Animator>();
    auto& own = self.AddComponent<engine::Animator>();
    EXPECT_EQ(subject._animator().get(), &own);
}

TEST_F(TaBehaviourTest, FieldCacheDirections) {
    Probe& onChild = child.AddComponent<Probe>();
    Probe& onParent = parent.AddComponent<Probe>();
    engine::Handle<Probe> down, up, here;
    EXPECT_EQ(subject.ReturnOrGetChildren(down).get(), &onChild);
    EXPECT_EQ(subject.ReturnOrGetParent(up).get(), &onParent);
    // Both neighbours hold a Probe, but the plain lookup looks at the object itself only.
    EXPECT_FALSE(subject.ReturnOrGet(here).IsSet());
    // Own object first in both directions.
    Probe& own = self.AddComponent<Probe>();
    // New handles are needed here, as down and up already hold the earlier results and would
    // return them without a search.
    engine::Handle<Probe> down2, up2;
    EXPECT_EQ(subject.ReturnOrGetChildren(down2).get(), &own);
    EXPECT_EQ(subject.ReturnOrGetParent(up2).get(), &own);
}

TEST_F(TaBehaviourTest, TypeCacheRemembersMissesAndIsSharedByEveryDirection) {
    // This miss is stored for the type Probe, so the component added next stays unseen.
    EXPECT_FALSE(subject.ReturnOrGet<Probe>().IsSet());
    self.AddComponent<Probe>();
    EXPECT_FALSE(subject.ReturnOrGet<Probe>().IsSet());

    parent.AddComponent<Marker>();
    child.AddComponent<Marker>();
    // The first call decides for all three: it finds nothing on the object itself, and that miss
    // then answers for the parent and the child, although both have a Marker.
    EXPECT_FALSE(subject.ReturnOrGet<Marker>().IsSet());
    EXPECT_FALSE(subject.ReturnOrGetParent<Marker>().IsSet());
    EXPECT_FALSE(subject.ReturnOrGetChildren<Marker>().IsSet());
}

TEST_F(TaBehaviourTest, TypeCacheKeepsAFoundComponentAndWorksWithInterfaces) {
    Marker& onParent = parent.AddComponent<Marker>();
    const engine::Handle<IMarker> found = subject.ReturnOrGetParent<IMarker>();
    ASSERT_TRUE(found.IsAlive());
    EXPECT_EQ(found->mark(), 7);
    self.AddComponent<Marker>();
    // The entry for IMarker was filled from the parent, so it is returned even though the object
    // now has a Marker of its own.
    EXPECT_EQ(subject.ReturnOrGet<IMarker>().get(), static_cast<IMarker*>(&onParent));
    world.Destroy(onParent);
    EXPECT_TRUE(subject.ReturnOrGetChildren<IMarker>().IsSet());
    EXPECT_FALSE(subject.ReturnOrGetChildren<IMarker>().IsAlive());
}

TEST_F(TaBehaviourTest, SelfFirstLookupsAndInactiveObjects) {
    Probe& onChild = child.AddComponent<Probe>();
    child.SetActive(false);
    EXPECT_EQ(Olvarn::GetSelfOfChildrenGetComponent<Probe>(subject), nullptr);
    child.SetActive(true);
    EXPECT_EQ(Olvarn::GetSelfOfChildrenGetComponent<Probe>(subject), &onChild);

    // The object's own component is found even while it is inactive.
    Probe& own = self.AddComponent<Probe>();
    self.SetActive(false);
    EXPECT_EQ(Olvarn::GetSelfOfChildrenGetComponent<Probe>(subject), &own);
    EXPECT_EQ(Olvarn::GetSelfOrParentComponent<Probe>(subject), &own);
    self.SetActive(true);
    // With its own Probe gone, the lookup has to go on to the parent.
    world.Destroy(own);

    Probe& onParent = parent.AddComponent<Probe>();
    Probe* result = nullptr;
    EXPECT_TRUE(Olvarn::TryGetSelfOrParentComponent(subject, result));
    EXPECT_EQ(result, &onParent);
    parent.SetActive(false);
    // The result still points at onParent from the call before, so this also shows that a failure
    // resets it to null.
    EXPECT_FALSE(Olvarn::TryGetSelfOrParentComponent(subject, result));
    EXPECT_EQ(result, nullptr);
}

}  // namespace
