/*
 * Checks that a handle tells an empty reference, a live target and a destroyed one apart. Access
 * through an empty handle throws NullReferenceError, and through a stale one DestroyedObjectError.
 */
#include <gtest/gtest.h>

#include "tests/core/TestComponents.h"

using namespace engine;
using core_test::ISpeaker;
using core_test::Settings;

TEST(Handle, EmptyHandleHoldsNothingAndThrowsNullReference) {
    Handle<SceneObject> handle;
    EXPECT_FALSE(handle.IsSet());
    EXPECT_FALSE(handle.IsAlive());
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_THROW((void)handle->name(), NullReferenceError);
}

TEST(Handle, DestroyedTargetTurnsEveryHandleDestroyed) {
    World world;
    SceneObject& object = world.CreateObject("Box");
    Handle<SceneObject> a = object;
    Handle<Transform> b = &object.transform();
    ASSERT_TRUE(a.IsAlive());
    // Destroying the object takes its transform along, and both handles show it at once, before a
    // frame has run.
    world.Destroy(object);
    for (bool alive : {a.IsAlive(), b.IsAlive()}) EXPECT_FALSE(alive);
    EXPECT_TRUE(a.IsSet());  // still holds a reference, to a destroyed object
    EXPECT_THROW((void)a->name(), DestroyedObjectError);
    EXPECT_THROW((void)b->position(), DestroyedObjectError);
}

TEST(Handle, RecycledSlotDoesNotReviveAnOldHandle) {
    World world;
    Handle<SceneObject> old = world.CreateObject("First");
    world.Destroy(*old.get());
    world.RunFrame(0.016f);  // frees the memory, so the slot is reused
    Handle<SceneObject> fresh = world.CreateObject("Second");
    EXPECT_FALSE(old.IsAlive());
    EXPECT_TRUE(fresh.IsAlive());
    // Even in the same slot the two must differ, so the slot alone cannot decide whether handles
    // are equal.
    EXPECT_FALSE(old == fresh);
}

TEST(Handle, InterfaceHandleFollowsItsComponent) {
    World world;
    SceneObject& object = world.CreateObject("Speaker");
    auto& settings = object.AddComponent<Settings>();
    settings._label = "hello";
    Handle<ISpeaker> speaker = object.GetComponent<ISpeaker>();
    ASSERT_TRUE(speaker.IsAlive());
    EXPECT_EQ(speaker->Say(), "hello");
    // Only the component goes; the object lives on and no longer finds an ISpeaker.
    world.Destroy(settings);
    EXPECT_FALSE(speaker.IsAlive());
    EXPECT_THROW((void)speaker->Say(), DestroyedObjectError);
    EXPECT_EQ(object.GetComponent<ISpeaker>(), nullptr);
}
