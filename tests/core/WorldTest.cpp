/*
 * Checks the world as a whole: searching for components, messages, layers, random numbers, time,
 * scene loading, the order of a frame, shutdown and systems. Most tests build their own world,
 * drive it through its public calls and read the effects from return values or a journal. Layers
 * and Random are reached through static calls instead, so their state is not tied to one world.
 * Journals are declared before the world that writes to them, because destroying the world still
 * adds entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "tests/core/TestComponents.h"

using namespace engine;
using core_test::ISpeaker;
using core_test::Recorder;
using core_test::Settings;

TEST(Searches, ChildrenDepthFirstObjectFirstSkippingInactive) {
    World world;
    SceneObject& root = world.CreateObject("Root");
    SceneObject& a = world.CreateObject("A", &root.transform());
    SceneObject& a1 = world.CreateObject("A1", &a.transform());
    SceneObject& b = world.CreateObject("B", &root.transform());
    // Components are added in the order B, A1, A, so the expected A, A1, B can come only from
    // walking the tree.
    for (SceneObject* o : {&b, &a1, &a}) o->AddComponent<Settings>()._label = o->name();

    auto order = root.GetComponentsInChildren<Settings>();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]->_label, "A");
    EXPECT_EQ(order[1]->_label, "A1");
    EXPECT_EQ(order[2]->_label, "B");

    a.SetActive(false);
    // Switching A off hides A1 below it as well, which leaves B alone. Passing true counts the
    // inactive ones again.
    EXPECT_EQ(root.GetComponentsInChildren<Settings>().size(), 1u);
    EXPECT_EQ(root.GetComponentsInChildren<Settings>(true).size(), 3u);
    // Searches by an interface that is not a component type. A comes first in the tree but is
    // inactive, so B answers.
    EXPECT_EQ(root.GetComponentInChildren<ISpeaker>()->Say(), "B");
    // The search upwards starts with the object itself, and finds its component even though A
    // above it is inactive.
    EXPECT_EQ(a1.GetComponentInParent<Settings>()->_label, "A1");
    EXPECT_EQ(world.FindObjectsOfType<Settings>().size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<Settings>(true).size(), 3u);
}

TEST(Messages, InvokeTheNamedMethodOnEveryComponentThatHasIt) {
    World world;
    SceneObject& object = world.CreateObject("O");
    auto& first = object.AddComponent<Settings>();
    auto& second = object.AddComponent<Settings>();
    // The result is the number of components that handled the message, not whether one did.
    EXPECT_EQ(object.SendMessage("Bump"), 2);
    EXPECT_EQ(object.SendMessage("Unknown"), 0);
    EXPECT_EQ(first.runTimeCounter + second.runTimeCounter, 2);
}

TEST(Layers, MasksFromNamesAndUnknownNamesAreErrors) {
    Layers::Define(9, "TestArea");
    Layers::Define(10, "TestIsland");
    EXPECT_EQ(Layers::NameToLayer("TestArea"), 9);
    // Each layer is one bit: 512 for layer 9 and 1024 for layer 10, together 1536.
    EXPECT_EQ(Layers::Mask({"TestArea", "TestIsland"}), (1u << 9) | (1u << 10));
    EXPECT_EQ(Layers::NameToLayer("Nope"), -1);
    EXPECT_THROW((void)Layers::Mask({"TestArea", "Nope"}), InvalidArgumentError);
    // The mask has 32 bits, so 31 is the last usable layer.
    EXPECT_THROW(Layers::Define(32, "TooFar"), InvalidArgumentError);
    // The name already belongs to layer 9 and cannot be given to a second one.
    EXPECT_THROW(Layers::Define(11, "TestArea"), InvalidArgumentError);
}

TEST(RandomGenerator, RangesHonourTheirEndsAndSeedsRepeat) {
    Random::Seed(7);
    std::set<int> ints;
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 200000; ++i) {
        const int n = Random::Range(2, 5);
        ASSERT_GE(n, 2);
        // The integer range leaves out its upper end, unlike the float range below, which may
        // return it.
        ASSERT_LT(n, 5);
        ints.insert(n);
        const float f = Random::Range(0.f, 1.f);
        ASSERT_GE(f, 0.f);
        ASSERT_LE(f, 1.f);
        // A narrow float range makes both ends likely within this many draws.
        const float g = Random::Range(-1.f, -1.f + 1.f / (1 << 24) * 4);
        // The range is 2^-22 wide, and floats just under 1 in size lie 2^-24 apart. Only five
        // values are possible, so 200000 draws practically must hit both ends.
        sawMin |= g == -1.f;
        sawMax |= g == -1.f + 1.f / (1 << 24) * 4;
    }
    EXPECT_EQ(ints, (std::set<int>{2, 3, 4}));
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMax);
    // An empty range gives its lower end.
    EXPECT_EQ(Random::Range(5, 5), 5);

    Random::Seed(99);
    const float a = Random::Value();
    // Seeding again must bring back the same first value.
    Random::Seed(99);
    EXPECT_EQ(a, Random::Value());
}

TEST(Time, ScaledAndUnscaledClocksWithAMaximumDelta) {
    World world;
    // Half speed turns a frame of 0.1 into 0.05 of scaled time and leaves the unscaled time alone.
    world.time().timeScale = 0.5f;
    world.RunFrame(0.1f);
    EXPECT_FLOAT_EQ(world.time().deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime, 0.1f);
    world.time().timeScale = 1;
    world.RunFrame(2.f);  // a hitch counts as the maximum delta in scaled time
    EXPECT_FLOAT_EQ(world.time().deltaTime, world.time().maximumDeltaTime);
    // The cap does not touch the unscaled clock: 0.1 + 2 = 2.1.
    EXPECT_NEAR(world.time().unscaledTime, 2.1, 1e-6);
    EXPECT_EQ(world.time().frameCount, 2);
}

TEST(SceneLoading, ReplacesTheSceneAndKeepsSurvivors) {
    World world;
    world.SetBuildList({"Scenes/First", "Scenes/Second"});
    std::vector<std::string> loaded;
    // The loader stands in for reading a scene from disk. It notes the path and leaves one object
    // named after it.
    world.SetSceneLoader([&](World& w, const std::string& path) {
        loaded.push_back(path);
        w.CreateObject("From " + path);
    });
    world.LoadScene(0);
    SceneObject& keeper = world.CreateObject("Keeper");
    world.MarkSurvivesSceneLoad(keeper);
    // The loader's object was created before the keeper, so it is the first root. The handle
    // allows asking about it after the scene has gone.
    Handle<SceneObject> firstObject = world.activeScene().roots().front().get();

    world.LoadScene(1);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Scenes/First", "Scenes/Second"}));
    EXPECT_FALSE(firstObject.IsAlive());
    EXPECT_EQ(world.activeScene().buildIndex(), 1);
    EXPECT_EQ(world.activeScene().roots().front()->name(), "From Scenes/Second");
    EXPECT_TRUE(keeper.activeInHierarchy());
    // The build list has two entries, so 1 is the last valid index.
    EXPECT_THROW(world.LoadScene(2), IndexOutOfRangeError);
}

// Records when it runs relative to the frame's engine steps.
TEST(FrameOrder, OneFrameRunsEveryPhaseInTheFixedOrder) {
    std::vector<std::string> journal;
    World world;
    // Registers a step for each phase up to Count, so a phase added later shows up in the journal
    // and must be added to the expected list.
    for (int p = 0; p < static_cast<int>(FramePhase::Count); ++p) {
        const auto phase = static_cast<FramePhase>(p);
        world.AddFrameStep(phase, [&journal, phase] { journal.push_back(FramePhaseName(phase)); });
    }
    auto recorder = std::make_unique<Recorder>();
    recorder->journal = &journal;
    recorder->label = "hook";
    world.CreateObject("O").AddComponent(std::move(recorder));
    // Drops the created and enabled entries, which were written when the component was added.
    journal.clear();
    world.RunFrame(0.016f);
    // Within a phase the component hooks run before the registered steps, so "hook.first" precedes
    // "FirstFrame".
    EXPECT_EQ(journal, (std::vector<std::string>{"Input", "FixedPhysics", "Pointer", "hook.first",
                                                 "FirstFrame", "hook.frame", "Frame", "Routines",
                                                 "Tweens", "Navigation", "Animators", "hook.after",
                                                 "AfterFrame", "Render", "EndOfFrame"}));
}

TEST(Shutdown, DestroysEveryObjectRunningItsHooks) {
    std::vector<std::string> journal;
    {
        World world;
        auto recorder = std::make_unique<Recorder>();
        recorder->journal = &journal;
        recorder->label = "r";
        world.CreateObject("O").AddComponent(std::move(recorder));
        // Shut down by hand here, and the world is then destroyed at the end of the block. The
        // count after it shows that the destroyed hook ran just once.
        world.Shutdown();
        EXPECT_EQ(journal.back(), "r.destroyed");
        EXPECT_THROW(world.RunFrame(0.016f), InvalidOperationError);
    }
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r.destroyed"), 1);
}

// Two systems that write their end into one journal.
template <int N>
struct JournalSystem final : WorldSystem {
    // Each N makes a type of its own, and so a separate system in a world.
    explicit JournalSystem(World&) {}
    // Writes its number as it ends, so the journal shows the order in which systems are destroyed.
    ~JournalSystem() override {
        if (journal) journal->push_back(N);
    }
    std::vector<int>* journal = nullptr;
};

TEST(Systems, EachWorldMakesItsOwnOnFirstUseAndEndsThemInReverseOrder) {
    std::vector<int> journal;
    World first;
    // Looking for a system does not make it, while System does on its first use and then returns
    // the same one.
    EXPECT_EQ(first.FindSystem<JournalSystem<1>>(), nullptr);
    first.System<JournalSystem<2>>().journal = &journal;
    first.System<JournalSystem<1>>().journal = &journal;
    EXPECT_EQ(first.FindSystem<JournalSystem<1>>(), &first.System<JournalSystem<1>>());
    {
        World second;
        EXPECT_EQ(second.FindSystem<JournalSystem<2>>(), nullptr) << "a world's own systems";
        second.System<JournalSystem<2>>().journal = &journal;
        EXPECT_NE(&second.System<JournalSystem<2>>(), &first.System<JournalSystem<2>>());
    }
    // Only the second world has ended, so its single system is the only one to have written.
    EXPECT_EQ(journal, std::vector<int>{2});
    first.Shutdown();
    // The first world made system 2 before system 1, so its own entries are 1 and then 2, after
    // the 2 from the other world.
    EXPECT_EQ(journal, (std::vector<int>{2, 1, 2})) << "the last made ends first";
    EXPECT_EQ(first.FindSystem<JournalSystem<2>>(), nullptr);
}
