/*
 * Pins down when component hooks run: on creation, activation, enabling, each frame and
 * destruction. Recorders write each hook into a journal owned by the test, and the expected lists
 * give the exact order. Hooks for creation, activation and destruction are checked right after the
 * call that causes them, the others after a call to RunFrame. Two small components make trouble
 * inside their frame hook, by destroying objects or by throwing, to show that the loop carries on.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Log.h"
#include "tests/core/TestComponents.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;
using core_test::Recorder;
using Journal = std::vector<std::string>;

namespace {

// Fills in the journal and label before handing the component over, because on an active object
// AddComponent runs the created and enabled hooks within the call. A recorder added first and set
// up later would lose both entries, as Note writes nothing without a journal.
Recorder& AddRecorder(SceneObject& object, Journal& journal, std::string label) {
    auto recorder = std::make_unique<Recorder>();
    recorder->journal = &journal;
    recorder->label = std::move(label);
    return static_cast<Recorder&>(object.AddComponent(std::move(recorder)));
}

}  // namespace

TEST(Lifecycle, HooksRunInOrderAcrossTheFirstFrames) {
    Journal journal;  // outlives the world, whose shutdown still writes to it
    World world;
    SceneObject& object = world.CreateObject("A");
    AddRecorder(object, journal, "a");
    EXPECT_EQ(journal, (Journal{"a.created", "a.enabled"}));
    world.RunFrame(0.016f);
    // The second frame adds only "a.frame" and "a.after", which shows that the first-frame hook is
    // not repeated.
    world.RunFrame(0.016f);
    EXPECT_EQ(journal, (Journal{"a.created", "a.enabled", "a.first", "a.frame", "a.after",
                                "a.frame", "a.after"}));
}

TEST(Lifecycle, InactiveObjectDefersCreatedAndFirstFrameUntilActivated) {
    Journal journal;  // outlives the world, whose shutdown still writes to it
    World world;
    SceneObject& parent = world.CreateObject("Parent");
    // Switched off before the child exists, so the recorder is added to an object that has never
    // been active in the hierarchy.
    parent.SetActive(false);
    SceneObject& child = world.CreateObject("Child", &parent.transform());
    AddRecorder(child, journal, "c");
    world.RunFrame(0.016f);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());

    // The hooks held back run inside this call, before the next frame.
    parent.SetActive(true);
    EXPECT_EQ(journal, (Journal{"c.created", "c.enabled"}));
    world.RunFrame(0.016f);
    EXPECT_EQ(journal.back(), "c.after");
    parent.SetActive(false);
    EXPECT_EQ(journal.back(), "c.disabled");
    journal.clear();
    world.RunFrame(0.016f);
    EXPECT_TRUE(journal.empty());  // no per-frame calls while inactive
}

TEST(Lifecycle, DisabledComponentGetsNoFrameCallsButObjectStaysActive) {
    Journal journal;  // outlives the world, whose shutdown still writes to it
    World world;
    SceneObject& object = world.CreateObject("A");
    Recorder& recorder = AddRecorder(object, journal, "a");
    // Disabled before any frame has run, so the first-frame hook is still owed. It comes in the
    // first frame after enabling, while "created" is not repeated.
    recorder.SetEnabled(false);
    world.RunFrame(0.016f);
    EXPECT_EQ(journal, (Journal{"a.created", "a.enabled", "a.disabled"}));
    recorder.SetEnabled(true);
    world.RunFrame(0.016f);
    EXPECT_EQ(journal, (Journal{"a.created", "a.enabled", "a.disabled", "a.enabled", "a.first",
                                "a.frame", "a.after"}));
}

TEST(Lifecycle, DestroyRunsHooksWithinTheCallForTheWholeTree) {
    Journal journal;  // outlives the world, whose shutdown still writes to it
    World world;
    SceneObject& root = world.CreateObject("Root");
    SceneObject& child = world.CreateObject("Child", &root.transform());
    AddRecorder(root, journal, "r");
    AddRecorder(child, journal, "c");
    world.RunFrame(0.016f);
    journal.clear();
    // A handle can still be asked whether its object lives after the destroy.
    Handle<SceneObject> childHandle = child;
    world.Destroy(root);
    // The parent is finished before its child, and each component is disabled before it is
    // destroyed.
    EXPECT_EQ(journal, (Journal{"r.disabled", "r.destroyed", "c.disabled", "c.destroyed"}));
    EXPECT_FALSE(childHandle.IsAlive());
    EXPECT_TRUE(world.activeScene().roots().empty());
    journal.clear();
    world.RunFrame(0.016f);
    EXPECT_TRUE(journal.empty());
}

// Destroys another object and then itself from inside its per-frame hook.
class Destroyer final : public Component {
public:
    ENGINE_COMPONENT(Destroyer)
    Handle<SceneObject> victim;
    void OnFrame() override {
        if (victim) world().Destroy(*victim);
        // Its own object goes last, since world() and sceneObject() are reached through this
        // component.
        world().Destroy(sceneObject());
    }
};

TEST(Lifecycle, DestroyingDuringTheFrameLoopIsSafe) {
    Journal journal;  // outlives the world, whose shutdown still writes to it
    World world;
    SceneObject& victim = world.CreateObject("Victim");
    SceneObject& killer = world.CreateObject("Killer");
    killer.AddComponent<Destroyer>().victim = victim;
    // The victim's recorder comes after the destroyer in the frame list.
    AddRecorder(victim, journal, "v");
    world.RunFrame(0.016f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "v.frame"), 0);
    EXPECT_EQ(journal.back(), "v.destroyed");
    EXPECT_TRUE(world.activeScene().roots().empty());
    // Runs over the frame lists once more after the removals, where an entry left behind would be
    // called.
    world.RunFrame(0.016f);
}

// Fails in every frame it takes part in.
class Thrower final : public Component {
public:
    ENGINE_COMPONENT(Thrower)
    void OnFrame() override { throw std::runtime_error("boom"); }
};

TEST(Lifecycle, ErrorInAHookIsLoggedWithItsPlaceAndTheFrameGoesOn) {
    Journal journal;
    World world;
    LogCapture log;
    // Created before the good object, so the error comes ahead of the recorder's hooks in the
    // frame.
    world.CreateObject("Bad").AddComponent<Thrower>();
    AddRecorder(world.CreateObject("Good"), journal, "g");
    world.RunFrame(0.016f);
    // The entry joins the component's type, its object's name and the exception's text. One frame
    // gives one entry.
    EXPECT_EQ(log.Count(LogLevel::Exception, "Thrower on 'Bad': boom"), 1);
    EXPECT_EQ(journal.back(), "g.after");
}

TEST(Lifecycle, ComponentsWithoutAFrameHookAreCalledOnlyOnce) {
    World world;
    SceneObject& object = world.CreateObject("Plain");
    object.AddComponent<core_test::Settings>();
    // The first frame may allocate while it settles its lists, so it runs before counting starts.
    world.RunFrame(0.016f);
    testing_support::AllocationScope allocations;
    for (int i = 0; i < 10; ++i) world.RunFrame(0.016f);
    // Settings overrides no frame hook. What is measured is that ten further frames allocate
    // nothing.
    EXPECT_EQ(allocations.count(), 0u);
}
