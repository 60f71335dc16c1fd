// The debugging and relay components: the four-corner gesture, the scene reload key, the random
// animator parameter, the press-and-bounce scale, the animation event receivers and the contact
// relay. Scenes are read from data, as a designer sets them up, and driven through the scripted
// input as a finger or a key would.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/assets/DataFile.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PhysicsRaycaster.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "src/Toolkit/Visuals/AnimationEventReceiver.h"
#include "src/Toolkit/Visuals/ColliderReceiver.h"
#include "src/Toolkit/Visuals/HiddenCommand.h"
#include "src/Toolkit/Visuals/PointerScaleAnimation.h"
#include "src/Toolkit/Visuals/RandomState.h"
#include "src/Toolkit/Visuals/SceneReloader.h"
#include "src/Toolkit/Visuals/VisualsTypes.h"
#include "tests/support/FieldSetter.h"

using namespace engine;
using testing_support::SetField;

namespace {

// Writes every message it handles, with its argument when it has one, to a shared journal.
class MessageLog final : public Component {
public:
    ENGINE_COMPONENT(MessageLog)
    static inline std::vector<std::string>* journal = nullptr;
    // Returning true marks the message as handled. The argument holds one type at a time, so one
    // suffix at most is added: "Heard left" for a string, "Heard 4" for an integer, and "Heard
    // 0.5f" for a float, whose f keeps it apart from an integer.
    bool HandleMessageWithArgument(std::string_view message,
                                   const MessageArgument& argument) override {
        std::string line(message);
        if (const auto* text = std::get_if<std::string>(&argument)) line += " " + *text;
        if (const auto* number = std::get_if<std::int32_t>(&argument)) line += Str(" ", *number);
        if (const auto* number = std::get_if<float>(&argument)) line += Str(" ", *number, "f");
        // No journal is set between tests, and messages that arrive then are dropped.
        if (journal) journal->push_back(line);
        return true;
    }
};

// Receivers of the other parameter types an animation event carries, as a game would add them.
class AnimationEventWithIntReceiver final : public Olvarn::AnimationEventReceiver<std::int32_t> {
public:
    // The base class does the work; this gives the component the name under which the scene data
    // asks for it.
    ENGINE_COMPONENT(AnimationEventWithIntReceiver)
};
class AnimationEventWithFloatReceiver final : public Olvarn::AnimationEventReceiver<float> {
public:
    ENGINE_COMPONENT(AnimationEventWithFloatReceiver)
};

// Holds what the groups below share: a world with scripted input, a reader for scenes written as
// JSON, and the journal in which MessageLog objects and code subscribers leave their lines in
// order of arrival. The derived fixtures each add the one component they test.
struct DebugComponents : testing::Test {
    // GoogleTest runs this once for every fixture derived from this one, so the registrations have
    // to bear being repeated within a process.
    static void SetUpTestSuite() {
        RegisterAnimationTypes();
        Olvarn::RegisterVisualsTypes();
        ComponentTypes::Register<MessageLog>();
        ComponentTypes::Register<AnimationEventWithIntReceiver>();
        ComponentTypes::Register<AnimationEventWithFloatReceiver>();
    }
    DebugComponents() {
        world.time().maximumDeltaTime = 100;  // long frames count in full
        script = static_cast<ScriptedInputSource*>(
            world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
        MessageLog::journal = &journal;
    }
    ~DebugComponents() override {
        // The world is a member and is destroyed only after this body, so a message sent during
        // its destruction finds no journal instead of one that is already gone.
        MessageLog::journal = nullptr;
        Screen::Reset();
    }
    // Wraps the given objects in a scene and returns the first root. The text must hold at least
    // one object, as the result is taken without a check. References such as "Gesture/Log" are
    // paths that start at a root's name.
    SceneObject& Read(std::string_view objects) {
        const auto roots =
            DataFile::ReadScene(world, Str(R"({"objects": [)", objects, "]}"), "Debug.json");
        return *roots.front();
    }
    void Frames(int count, float delta = 1.f / 60) {
        for (int i = 0; i < count; ++i) world.RunFrame(delta);
    }

    World world;
    ScriptedInputSource* script = nullptr;
    std::vector<std::string> journal;
};

// --- The four-corner gesture, on a 1080 x 1920 screen: corner zones of 270 x 480 pixels. ---

struct HiddenCommandTest : DebugComponents {
    static constexpr float kFrame = 0.25f;  // 40 frames make exactly 10 s

    HiddenCommandTest() {
        Screen::SetSize(1080, 1920);
        // The scene sets only the call to be made, so the wait keeps the component's default of 10
        // s, which the first test checks.
        gesture =
            Read(R"({"name": "Gesture", "components": [{"type": "Olvarn.HiddenCommand", "fields": {
                            "_onOpen": {"calls": [{"target": {"ref": "Gesture/Log"}, "message": "Opened"}]}}}],
                          "children": [{"name": "Log", "components": [{"type": "MessageLog"}]}]})")
                .GetComponent<Olvarn::HiddenCommand>();
        gesture->onOpen().Subscribe([this] { journal.push_back("code"); });
    }
    void PressCorners() {
        // The origin is at the bottom left, so y 1900 lies in the upper zones and y 10 in the
        // lower ones.
        script->Press(0, {10, 1900}).Press(1, {1070, 1900}).Press(2, {10, 10}).Press(3, {1070, 10});
    }
    int opened() const {
        // Each opening writes two lines, "Opened" from the scene and "code" from the subscriber;
        // counting one of them gives the number of openings.
        return static_cast<int>(std::count(journal.begin(), journal.end(), "Opened"));
    }

    Olvarn::HiddenCommand* gesture = nullptr;
};

}  // namespace

TEST_F(HiddenCommandTest,
       FourCornersHeldOpenOnTheFirstFrameAfterTheWaitAndAgainAfterEachFurtherWait) {
    ASSERT_NE(gesture, nullptr);
    EXPECT_EQ(gesture->waitDuration(), 10.f);
    PressCorners();
    // 40 frames of 0.25 s add up to exactly 10, which has to be exceeded and not just reached. The
    // 41st frame opens.
    Frames(40, kFrame);
    EXPECT_EQ(gesture->debuggerTime(), 10.f);
    EXPECT_TRUE(journal.empty()) << "exactly the wait is not enough";
    Frames(1, kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"Opened", "code"}))
        << "the scene's calls first, then code's";
    // The count restarts from 0 and does not keep the 0.25 s above the wait, so the next opening
    // again takes 41 frames: 40 bring it back to 10, and one more goes past it.
    EXPECT_EQ(gesture->debuggerTime(), 0.f);
    Frames(40, kFrame);
    EXPECT_EQ(opened(), 1);
    Frames(1, kFrame);
    EXPECT_EQ(opened(), 2) << "still held: again after another wait";
}

TEST_F(HiddenCommandTest, ALiftedFingerOrAFifthTouchStartsTheCountAgain) {
    PressCorners();
    Frames(20, kFrame);
    EXPECT_EQ(gesture->debuggerTime(), 5.f);
    script->Release(3);
    Frames(1, kFrame);  // an ended touch is still listed in the frame it ends
    Frames(1, kFrame);
    EXPECT_EQ(gesture->debuggerTime(), 0.f) << "a frame with three fingers";
    script->Press(3, {1070, 10});
    // 39 frames are 9.75 s, just short of the wait. Had the earlier 5 s been kept, the gesture
    // would have opened halfway through.
    Frames(39, kFrame);
    EXPECT_EQ(opened(), 0) << "counted from 0 again";

    script->Press(4, {540, 960});
    Frames(1, kFrame);
    EXPECT_EQ(gesture->debuggerTime(), 0.f) << "a fifth touch";
    // 15 s, well beyond the wait. The four corners are still held, and the extra touch in the
    // middle alone keeps the count at 0.
    Frames(60, kFrame);
    EXPECT_EQ(opened(), 0) << "five touches never count";
}

// A quarter of 1080 is 270 and of 1920 is 480, so the left zones reach to x 270, the right ones
// start at 810, the lower ones reach to y 480 and the upper ones start at 1440. All four zones
// need a touch: two fingers in one corner leave another empty, while it does not matter which
// finger is where.
TEST_F(HiddenCommandTest, EachCornerZoneEndsAQuarterInIncludingItsEdge) {
    struct Case {
        const char* name;
        Vec2 touches[4];
        bool opens;
    };
    const Case cases[] = {
        {"screen corners", {{0, 1920}, {1080, 1920}, {0, 0}, {1080, 0}}, true},
        {"inner edges of the zones", {{270, 1440}, {810, 1440}, {270, 480}, {810, 480}}, true},
        {"x 271 is not left", {{271, 1900}, {1070, 1900}, {10, 10}, {1070, 10}}, false},
        {"y 1439 is not top", {{10, 1439}, {1070, 1900}, {10, 10}, {1070, 10}}, false},
        {"two in one corner", {{10, 1900}, {20, 1890}, {1070, 1900}, {10, 10}}, false},
        {"order of touches does not matter",
         {{1070, 10}, {10, 10}, {1070, 1900}, {10, 1900}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        for (int i = 0; i < 4; ++i) script->Press(i, c.touches[i]);
        // The first frame count that exceeds the wait of 10 s, so a layout that qualifies opens
        // exactly once.
        Frames(41, kFrame);
        EXPECT_EQ(opened(), c.opens ? 1 : 0);
        for (int i = 0; i < 4; ++i) script->Release(i);
        // The ended touches are still listed in the first of these frames. The second has none and
        // clears the count before the next layout.
        Frames(2, kFrame);
    }
}

TEST_F(DebugComponents,
       ASceneEventCallToAnObjectThatHandlesNothingIsAWarningAndToADestroyedOneAnError) {
    // Started before the scene is read, so that warnings from reading it would be caught too.
    LogCapture log;
    SceneObject& root =
        Read(R"({"name": "Gesture", "components": [{"type": "Olvarn.HiddenCommand", "fields": {
          "_waitDuration": 0,
          "_onOpen": {"calls": [{"target": {"ref": "Gesture/Deaf"}, "message": "Opened"},
                                {"target": {"ref": "Gesture/Log"}, "message": "Opened"}]}}}],
        "children": [{"name": "Deaf"}, {"name": "Log", "components": [{"type": "MessageLog"}]}]})");
    auto& gesture = *root.GetComponent<Olvarn::HiddenCommand>();
    // Raised directly, without touches or frames: this is about the calls of a scene event, not
    // the gesture. "Deaf" is called first, so the line from "Log" shows that an unhandled message
    // does not stop the rest.
    gesture.onOpen().Raise();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no component of 'Deaf' handles 'Opened'"));
    EXPECT_EQ(journal, std::vector<std::string>{"Opened"}) << "the next call is still made";

    // A destroyed target is treated more strictly than a deaf one: the raise throws to its caller
    // instead of logging a warning.
    world.Destroy(root.transform().Find("Deaf")->sceneObject());
    EXPECT_THROW(gesture.onOpen().Raise(), DestroyedObjectError);
}

// --- The scene reload key ---

TEST_F(DebugComponents, TheResetKeyLoadsTheSceneOfItsBuildIndexInPlaceOfTheOpenOne) {
    std::vector<std::string> loads;
    // A scene's build index is its place in this list, so 0 is "Scenes/First" and 1 is
    // "Scenes/Second".
    world.SetBuildList({"Scenes/First", "Scenes/Second"});
    // Stands in for loading from disk: it notes the path and puts one object into the world, which
    // is enough to see which scene was asked for.
    world.SetSceneLoader([&loads](World& into, const std::string& path) {
        loads.push_back(path);
        into.CreateObject("Loaded " + path);
    });
    struct Case {
        const char* name;
        Key field;  // Key::None: the default (R)
        std::int32_t index;
        Key pressed;
        const char* loaded;  // nullptr: none
    };
    const Case cases[] = {
        {"the defaults: R reloads the first scene", Key::None, 0, Key::R, "Scenes/First"},
        {"another index", Key::None, 1, Key::R, "Scenes/Second"},
        {"another key is not the reset key", Key::None, 0, Key::T, nullptr},
        {"a key of its own", Key::F5, 1, Key::F5, "Scenes/Second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loads.clear();
        auto& reloader = world.CreateObject("Reloader").AddComponent<Olvarn::SceneReloader>();
        // Left alone for Key::None, so that those rows test the component's own default key.
        if (c.field != Key::None)
            SetField(reloader, "_resetKeyCode",
                     static_cast<std::int32_t>(c.field));  // saved as its number
        SetField(reloader, "_sceneIndex", c.index);
        Frames(1);
        EXPECT_TRUE(loads.empty()) << "nothing before the key";
        script->KeyDown(c.pressed);
        Frames(1);
        script->KeyUp(c.pressed);
        Frames(1);
        if (!c.loaded) {
            EXPECT_TRUE(loads.empty());
            // Nothing was loaded, so this reloader is still in the world and would answer the next
            // row's key along with the new one.
            world.Destroy(reloader.sceneObject());
            Frames(1);
            continue;
        }
        EXPECT_EQ(loads, std::vector<std::string>{c.loaded});
        // The load destroyed the reloader together with its scene, so `reloader` must not be used
        // from here on.
        EXPECT_EQ(world.FindObjectOfType<Olvarn::SceneReloader>(), nullptr)
            << "the open scene was replaced";
    }
}

TEST_F(DebugComponents, AResetToASceneOutsideTheBuildListIsTheEnginesIndexErrorAndLoadsNothing) {
    LogCapture log;
    int loads = 0;
    world.SetBuildList({"Scenes/Only"});
    world.SetSceneLoader([&loads](World&, const std::string&) { ++loads; });
    auto& reloader = world.CreateObject("Reloader").AddComponent<Olvarn::SceneReloader>();
    SetField(reloader, "_sceneIndex", 3);
    script->KeyDown(Key::R);
    // The key stays down for both frames, but only the frame in which it goes down asks for the
    // scene, hence a single log entry.
    Frames(2);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(log.Count(LogLevel::Exception,
                        "SceneReloader on 'Reloader': World::LoadScene: index 3 is outside [0, 1)"),
              1)
        << "logged at the hook, once: the key went down once";
    // The refused load has left the open scene as it was.
    EXPECT_NE(world.FindObjectOfType<Olvarn::SceneReloader>(), nullptr);
}

// --- The random animator parameter ---

struct RandomStateTest : DebugComponents {
    // A state "Pick" whose behaviour is a RandomState, and the integer parameter `parameter`.
    Animator& Make(std::string parameter) {
        SceneObject& object = world.CreateObject("Chooser");
        random = &object.AddComponent<Olvarn::RandomState>();
        Animator& animator = object.AddComponent<Animator>();
        AnimatorController controller;
        controller.AddParameter(std::move(parameter), AnimatorParameterType::Int);
        controller.AddState("Idle");
        controller.AddState("Pick").behaviours.push_back(random);
        animator.SetController(std::move(controller));
        return animator;
    }
    // The parameter after each of `count` entries into "Pick".
    std::vector<int> Picks(Animator& animator, std::string_view parameter, int count) {
        std::vector<int> values;
        for (int i = 0; i < count; ++i) {
            // Leaving for "Idle" first makes each following Play a new entry into "Pick". The
            // value is read straight away, without a frame, so the behaviour has to run within
            // Play itself.
            animator.Play("Idle");
            animator.Play("Pick");
            values.push_back(animator.GetInteger(parameter));
        }
        return values;
    }
    Olvarn::RandomState* random = nullptr;
};

TEST_F(RandomStateTest, TheDefaultsGiveZeroOneOrTwoOnEveryEntryRepeatablyUnderASeed) {
    Animator& animator = Make("random");
    Random::Seed(7);
    const std::vector<int> picks = Picks(animator, "random", 300);
    // 300 draws make it practically impossible for one of the three values to be missing, and the
    // fixed seed gives the same draws on every run.
    EXPECT_EQ(std::set<int>(picks.begin(), picks.end()), (std::set<int>{0, 1, 2}));
    Random::Seed(7);
    EXPECT_EQ(Picks(animator, "random", 300), picks) << "the shared generator, seeded";
}

// The maximum is exclusive: 5 to 6 gives only 5, and -2 to 0 gives -2 and -1. Where both ends are
// equal there is nothing to draw from and the minimum is used.
TEST_F(RandomStateTest, ItsOwnParameterAndRange) {
    struct Case {
        const char* name;
        std::int32_t min, max;
        std::set<int> values;
    };
    const Case cases[] = {
        {"a range of one", 5, 6, {5}},
        {"an empty range gives its minimum", 4, 4, {4}},
        {"negative values", -2, 0, {-2, -1}},
    };
    Animator& animator = Make("choice");
    SetField(*random, "_toHashString", std::string("choice"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed while the animator is already set up, so the range must be read on each entry
        // and not once at the start.
        SetField(*random, "_min", c.min);
        SetField(*random, "_max", c.max);
        const std::vector<int> picks = Picks(animator, "choice", 60);
        EXPECT_EQ(std::set<int>(picks.begin(), picks.end()), c.values);
    }
}

// --- The press-and-bounce scale: a cube pressed on screen through the physics raycaster ---

struct PointerScale : DebugComponents {
    static constexpr float kFrame = 1.f / 60;
    PointerScale() {
        SceneObject& eye = world.CreateObject("Camera");
        eye.transform().SetPosition({0, 0, -10});
        eye.AddComponent<Camera>();
        eye.AddComponent<PhysicsRaycaster>();
        SceneObject& cube = world.CreateObject("Cube");
        // Set before the component is added, because the component takes the scale it finds at its
        // creation as the one to return to.
        cube.transform().SetLocalScale({2, 2, 2});
        cube.AddComponent<BoxCollider>();
        scale = &cube.AddComponent<Olvarn::PointerScaleAnimation>();
        Frames(1);
        // The pixel at which the cube's centre appears; a press there sends the raycaster's ray
        // through its collider.
        centre = Vec2(Camera::Main()->WorldToScreenPoint({0, 0, 0}));
    }
    Vec3 Scale() const { return scale->transform().localScale(); }

    Olvarn::PointerScaleAnimation* scale = nullptr;
    Vec2 centre{0, 0};
};

// The pressed scale is absolute. The cube of scale 2 goes to 1.25 and not to 2 * 1.25 = 2.5, and
// the release brings it back to 2.
TEST_F(PointerScale, APressGrowsAtOnceAndTheReleaseBouncesBackToTheScaleAtCreation) {
    EXPECT_EQ(scale->defaultScale(), Vec3(2, 2, 2));
    script->Press(0, centre);
    Frames(1);
    EXPECT_EQ(Scale(), Vec3(1.25f)) << "the pressed scale, not a factor of the own";
    Frames(10);
    EXPECT_EQ(Scale(), Vec3(1.25f)) << "held";
    script->Release(0);
    Frames(1);
    EXPECT_TRUE(scale->tween().IsPlaying());
    float lowest = Scale().x;
    bool fell = false;
    // Together with the frame after the release these are 21 frames, 0.35 s, by which time the
    // return has finished.
    for (int i = 0; i < 20; ++i) {  // 0.35 s
        const float before = Scale().x;
        Frames(1);
        // The scale climbs from 1.25 to 2 overall, so a frame lower than the one before it can
        // only come from a bounce.
        fell = fell || Scale().x < before;
        lowest = std::min(lowest, Scale().x);
    }
    EXPECT_TRUE(fell) << "an out-bounce dips back on its way to the end";
    EXPECT_EQ(Scale(), Vec3(2, 2, 2));
    EXPECT_FALSE(scale->tween().IsPlaying());
}

TEST_F(PointerScale, ASecondReleaseRestartsTheReturnFromTheCurrentScaleAndAPressStopsIt) {
    // Both fingers rest on the cube, so there can be two releases: the first starts the return
    // while the other finger is still down, the second comes during that return.
    script->Press(0, centre).Press(1, centre);
    Frames(2);
    script->Release(0);
    Frames(6);
    const float partway = Scale().x;
    EXPECT_GT(partway, 1.25f);
    EXPECT_LT(partway, 2.f);
    script->Release(1);
    Frames(1);
    EXPECT_NEAR(Scale().x, partway, 0.15f) << "no jump back to the pressed scale";
    Frames(16);
    // 23 frames have passed since the first release, more than the 21 that a whole return is given
    // above, but only 17 since the second. Being still under way shows that the second release
    // began anew.
    EXPECT_NE(Scale(), Vec3(2, 2, 2)) << "the restarted return takes its full time";
    Frames(5);
    EXPECT_EQ(Scale(), Vec3(2, 2, 2));

    script->Press(0, centre);
    Frames(1);
    script->Release(0);
    Frames(4);
    script->Press(0, centre);
    Frames(3);
    // The return has to be stopped by the press; left running, it would write its own scale over
    // the pressed one in the following frames.
    EXPECT_EQ(Scale(), Vec3(1.25f)) << "a press during the return shows the pressed scale";
    EXPECT_FALSE(scale->tween().IsPlaying());
    script->Release(0);
    Frames(30);
    EXPECT_EQ(Scale(), Vec3(2, 2, 2));
}

// --- The animation event receivers ---

struct EventReceivers : DebugComponents {
    // "Dancer": an animator playing a 0.5 s clip with an "OnEvent" at 0.1 s ("left") and 0.3 s
    // ("right"), the receiver of type `receiver` whose scene calls send "Heard" to Dancer/Log.
    SceneObject& Dancer(std::string_view receiver) {
        // The receiver's type name is spliced between two pieces of JSON, so all the tests share
        // one clip. Each event carries a string, an integer and a float together, and the receiver
        // picks the one of its type. "Done" at the clip's end has another function name and so
        // raises nothing in the receiver.
        return Read(Str(R"({"name": "Dancer", "components": [
            {"type": "Animator", "fields": {"_controller": {"layers": [{"name": "Base", "states": [
              {"name": "Dance", "clip": {"name": "Dance", "events": [
                {"time": 0.1, "functionName": "OnEvent", "stringParameter": "left", "intParameter": 4, "floatParameter": 0.5},
                {"time": 0.3, "functionName": "OnEvent", "stringParameter": "right", "intParameter": -7, "floatParameter": 2.25},
                {"time": 0.5, "functionName": "Done"}]}}]}]}}},
            {"type": ")",
                        receiver, R"(", "fields": {
              "_callback": {"calls": [{"target": {"ref": "Dancer/Log"}, "message": "Heard"}]}}}],
          "children": [{"name": "Log", "components": [{"type": "MessageLog"}]}]})"));
    }
};

TEST_F(EventReceivers, EachAnimationEventRaisesTheScenesCallsThenCodesSubscribers) {
    SceneObject& dancer = Dancer("AnimationEventReceiver");
    auto& receiver = *dancer.GetComponent<Olvarn::AnimationEventReceiver<>>();
    const auto token = receiver.onEvent.Subscribe([this] { journal.push_back("code"); });
    // 40 frames are about 0.67 s, enough to pass both events of the 0.5 s clip.
    Frames(40);
    EXPECT_EQ(journal, (std::vector<std::string>{"Heard", "code", "Heard", "code"}));
    receiver.onEvent.Unsubscribe(token);
    // Plays the clip from its start again, which adds two more "Heard" lines to the four already
    // there.
    dancer.GetComponent<Animator>()->Play("Dance");
    Frames(40);
    EXPECT_EQ(journal.size(), 6u) << "only the scene's calls once unsubscribed";
}

TEST_F(EventReceivers, TheStringReceiverPassesEachEventsStringOn) {
    SceneObject& dancer = Dancer("AnimationEventWithStringReceiver");
    auto& receiver = *dancer.GetComponent<Olvarn::AnimationEventWithStringReceiver>();
    receiver.onEvent.Subscribe(
        [this](const std::string& word) { journal.push_back("code " + word); });
    Frames(40);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"Heard left", "code left", "Heard right", "code right"}));

    journal.clear();
    // The result counts the components that handled the message. Sent by hand, the argument takes
    // the place of the animation event's parameter.
    EXPECT_EQ(dancer.SendMessage("OnEvent", std::string("sent")), 1)
        << "code may send it an argument";
    EXPECT_EQ(journal, (std::vector<std::string>{"Heard sent", "code sent"}));
    LogCapture log;  // a message's handler that fails is logged naming it
    (void)dancer.SendMessage("OnEvent");
    // The value comes either from the message's argument or from the animation event now calling.
    // With neither there is nothing to pass on, and an argument of another type is refused, not
    // converted.
    EXPECT_TRUE(
        log.Contains(LogLevel::Exception,
                     "OnEvent on 'Dancer': no argument, and no animation event is calling it"));
    (void)dancer.SendMessage("OnEvent", std::int32_t{3});
    EXPECT_TRUE(log.Contains(LogLevel::Exception,
                             "OnEvent on 'Dancer': the argument is not of the receiver's type"));
    EXPECT_EQ(journal.size(), 2u) << "nothing raised by the refused calls";
}

TEST_F(EventReceivers, ReceiversOfOtherTypesPassTheEventsParameterOfTheirType) {
    struct Case {
        const char* receiver;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"AnimationEventWithIntReceiver", {"Heard 4", "Heard -7"}},
        {"AnimationEventWithFloatReceiver", {"Heard 0.5f", "Heard 2.25f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receiver);
        journal.clear();
        SceneObject& dancer = Dancer(c.receiver);
        Frames(40);
        EXPECT_EQ(journal, c.heard);
        // The dancer and its log must be gone before the next row, or its events could add lines
        // to that row's journal.
        world.Destroy(dancer);
        Frames(1);
    }
}

// Adding the receiver to an empty object also adds an Animator. In the scene data the animator
// comes first, and the receiver uses it without adding a second.
TEST_F(EventReceivers, AReceiverBringsTheAnimatorItNeedsButKeepsOneThereIs) {
    SceneObject& bare = world.CreateObject("Bare");
    bare.AddComponent<Olvarn::AnimationEventWithStringReceiver>();
    EXPECT_EQ(bare.GetComponents<Animator>().size(), 1u);
    SceneObject& dancer = Dancer("AnimationEventReceiver");
    EXPECT_EQ(dancer.GetComponents<Animator>().size(), 1u) << "the scene's own animator";
}

// --- The contact relay ---

TEST_F(DebugComponents, TheContactRelayRaisesTheBeginningOfACollisionAndOfATriggerContact) {
    SceneObject& ground = world.CreateObject("Ground");
    ground.AddComponent<BoxCollider>().SetSize({10, 1, 10});
    auto& groundRelay = ground.AddComponent<Olvarn::ColliderReceiver>();
    SceneObject& gate = world.CreateObject("Gate");
    gate.transform().SetPosition({0, 3, 0});
    auto& gateBox = gate.AddComponent<BoxCollider>();
    gateBox.SetSize({4, 0.5f, 4});
    // A trigger reports the contact but does not hold the ball up, so one fall meets the gate
    // first and the ground after it.
    gateBox.SetTrigger(true);
    auto& gateRelay = gate.AddComponent<Olvarn::ColliderReceiver>();
    SceneObject& ball = world.CreateObject("Ball");
    ball.transform().SetPosition({0, 6, 0});
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<RigidBody>();

    std::vector<std::string> collisions, triggers;
    // Seen from the relay's side, `thisCollider` is its own object's collider and `collider` is
    // the one that hit it, hence "Ball on Ground".
    groundRelay.onCollisionEnter.Subscribe([&](const Collision& collision) {
        collisions.push_back(collision.collider->sceneObject().name() + " on " +
                             collision.thisCollider->sceneObject().name());
    });
    gateRelay.onTriggerEnter.Subscribe(
        [&](Collider& other) { triggers.push_back(other.sceneObject().name()); });
    // Three seconds for the fall from y 6 and for the ball to lie still. Contact that merely
    // continues must not be raised again, which is why each list ends up with one entry.
    Frames(180);
    EXPECT_EQ(triggers, std::vector<std::string>{"Ball"}) << "it fell through the gate once";
    EXPECT_EQ(collisions, std::vector<std::string>{"Ball on Ground"})
        << "it came to rest on the ground: one beginning";
    // Passing through a trigger counts only as a trigger contact and leaves the relay's other
    // event alone.
    EXPECT_TRUE(gateRelay.onCollisionEnter.empty());
}
