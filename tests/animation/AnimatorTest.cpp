/*
 * Drives an Animator frame by frame, or by direct Update calls, and checks its states, fades,
 * parameters, transitions, events, layers and bone lookup. The fixture builds a walker with a
 * "Body" child whose height shows the blended pose. A StateRecorder logs state hooks and an
 * EventCounter logs clip events, and both sit on the same object as the animator. Tests usually
 * edit a controller first, hand it to MakeAnimator, then advance time with Run and compare the
 * results with values worked out from the clip lengths. Log output is captured where a mistake
 * should be reported instead of thrown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/animation/StateBehaviour.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// Durations in the tests are turned into frames of this length: half a second is 30 frames.
constexpr float kFrame = 1.f / 60.f;

// Writes "enter Idle", "exit Idle", ... for the states it is attached to.
class StateRecorder final : public Component, public StateBehaviour {
public:
    ENGINE_COMPONENT(StateRecorder)
    std::vector<std::string> lines;
    int updates = 0;

    void OnStateEnter(Animator&, const AnimatorStateInfo& state, int layer) override {
        lines.push_back("enter " + Name(state) + Layer(layer));
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { ++updates; }
    void OnStateExit(Animator&, const AnimatorStateInfo& state, int layer) override {
        lines.push_back("exit " + Name(state) + Layer(layer));
    }

private:
    // Finds the name by asking the state about each one the tests use. A state missing from this
    // list is recorded as "?", so a test that adds a recorded state must extend it.
    static std::string Name(const AnimatorStateInfo& state) {
        for (const char* name : {"Idle", "Move", "Jump", "Wave"}) {
            if (state.IsName(name)) return name;
        }
        return "?";
    }
    // The base layer gets no suffix, so single-layer tests compare plain lines, while layer 1
    // gives "enter Wave @1".
    static std::string Layer(int layer) { return layer ? " @" + std::to_string(layer) : ""; }
};

// An asset an event can carry.
class EventNote final : public Asset {
public:
    const char* assetKind() const noexcept override { return "EventNote"; }
};

// Counts the messages that animation events send, and what the event carried.
class EventCounter final : public Component {
public:
    ENGINE_COMPONENT(EventCounter)
    int steps = 0;
    // The four lists below grow together, one entry per "OnStep" event, so the same index in each
    // describes the same event.
    std::vector<std::string> parameters;
    std::vector<std::int32_t> ints;
    std::vector<float> floats;
    std::vector<std::shared_ptr<Asset>> objects;
    // Both switches make the handler interfere with the animator that is calling it, to test that
    // an update copes with it.
    bool destroyOnStep = false;
    std::string playOnStep;

    // Expects an Animator on the same object, where the tests put it. The payload is copied out
    // before the handler destroys the object or switches state, because firingEvent is only set
    // while an event is being delivered. Other messages return false as not handled.
    bool HandleMessage(std::string_view message) override {
        if (message != "OnStep") return false;
        ++steps;
        auto* animator = sceneObject().GetComponent<Animator>();
        if (const AnimationEvent* event = animator->firingEvent()) {
            parameters.push_back(event->stringParameter);
            ints.push_back(event->intParameter);
            floats.push_back(event->floatParameter);
            objects.push_back(event->objectReferenceParameter);
        }
        if (destroyOnStep) world().Destroy(sceneObject());
        if (!playOnStep.empty()) animator->Play(playOnStep);
        return true;
    }
};

// Drives only position.y, so a test can read the pose from one number. The caller's path replaces
// "Body" where another object should move.
AnimationClip Clip(std::string name, bool loop, AnimationCurve y, std::string path = "Body") {
    AnimationClip clip;
    clip.name = std::move(name);
    clip.loop = loop;
    clip.SetCurve(std::move(path), "position.y", std::move(y));
    return clip;
}

class AnimatorTest : public ::testing::Test {
protected:
    // The counters are added before any animator, so the controllers built below can already point
    // at the recorder.
    AnimatorTest() : walker(world.CreateObject("Walker")) {
        body = &world.CreateObject("Body", &walker.transform()).transform();
        recorder = &walker.AddComponent<StateRecorder>();
        events = &walker.AddComponent<EventCounter>();
    }

    // Idle: 1 s looping at y = 0. Move: 2 s one-shot, y from 0 to 2.
    AnimatorController WalkerController() {
        // Tests address these by position, so the order is part of the contract: parameter 0 is
        // speed and 2 is steps, state 0 is Idle and 1 is Move.
        AnimatorController controller;
        controller.AddParameter("speed", AnimatorParameterType::Float);
        controller.AddParameter("grounded", AnimatorParameterType::Bool);
        controller.AddParameter("steps", AnimatorParameterType::Int);
        controller.AddParameter("stop", AnimatorParameterType::Trigger);
        // Both states share the one recorder, which puts the hooks of a switch into a single list
        // in the order they happened.
        controller.AddState("Idle", Clip("Idle", true, AnimationCurve::Constant(0, 1, 0)))
            .behaviours.push_back(recorder);
        controller.AddState("Move", Clip("Move", false, AnimationCurve::Linear(0, 0, 2, 2)))
            .behaviours.push_back(recorder);
        controller.layers[0].defaultState = "Idle";
        return controller;
    }

    // Takes the controller by value: a change made to the caller's controller afterwards does not
    // reach the animator, so tests finish editing it first.
    Animator& MakeAnimator(AnimatorController controller) {
        Animator& animator = walker.AddComponent<Animator>();
        animator.SetController(std::move(controller));
        return animator;
    }

    void Run(float seconds) {
        // Rounds instead of cutting off, because a quotient such as 0.1 / kFrame may land just
        // below 6 and would lose a frame.
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) world.RunFrame(kFrame);
    }

    // Must stay ahead of walker: members are built in declaration order, and walker's initialiser
    // already calls the world.
    World world;
    SceneObject& walker;
    Transform* body;
    StateRecorder* recorder;
    EventCounter* events;
};

TEST_F(AnimatorTest, StartsInTheDefaultStateAndEntersItAtTheFirstUpdate) {
    Animator& animator = MakeAnimator(WalkerController());
    // The default state can be queried as soon as the controller is set, but its enter hook waits
    // for the first update.
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(recorder->lines.empty());
    world.RunFrame(kFrame);
    EXPECT_EQ(recorder->lines, std::vector<std::string>{"enter Idle"});
    // The frame that enters a state also sends it an update.
    EXPECT_EQ(recorder->updates, 1);
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndRunsExitThenEnter) {
    Animator& animator = MakeAnimator(WalkerController());
    world.RunFrame(kFrame);
    // No frame runs between this call and the checks, so both hooks must have been called inside
    // Play.
    animator.Play("Move");
    const AnimatorStateInfo info = animator.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Move"));
    EXPECT_FALSE(info.IsName("Idle"));
    EXPECT_EQ(info.nameHash, Animator::StringToHash("Move"));
    EXPECT_EQ(info.normalizedTime, 0);
    EXPECT_EQ(info.length, 2);
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"enter Idle", "exit Idle", "enter Move"}));

    // Playing the state that plays starts it over.
    Run(0.5f);
    animator.Play("Move");
    EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    EXPECT_EQ(recorder->lines.back(), "enter Move");
}

// Idle was never entered, so it must get neither an enter nor an exit.
TEST_F(AnimatorTest, PlayBeforeTheFirstUpdateSkipsTheDefaultStatesHooks) {
    Animator& animator = MakeAnimator(WalkerController());
    animator.Play("Move");
    world.RunFrame(kFrame);
    EXPECT_EQ(recorder->lines, std::vector<std::string>{"enter Move"});
}

TEST_F(AnimatorTest, NormalisedTimeAndPoseFollowTheClip) {
    Animator& animator = MakeAnimator(WalkerController());
    // The third argument is a fraction of the clip: 0.25 of 2 s starts Move at 0.5 s. Half a
    // second later it is at 1 s, which is 0.5 normalised and a height of 1.
    animator.Play("Move", 0, 0.25f);
    EXPECT_FLOAT_EQ(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    Run(0.5f);
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-3f);
    EXPECT_NEAR(body->localPosition().y, 1, 1e-3f);
    // From 1 s to 3 s, which is 1.5 times the clip's length.
    Run(2);
    // A one-shot state runs on past 1 and holds its last pose.
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(body->localPosition().y, 2);
}

// Playing by a wrong name or layer only logs a warning, while querying a layer that does not exist
// throws.
TEST_F(AnimatorTest, UnknownStatesAndLayersAreWarnedAboutAndChangeNothing) {
    Animator& animator = MakeAnimator(WalkerController());
    LogCapture log;
    animator.Play("Fly");
    animator.CrossFade("Fly", 0.5f);
    animator.Play("Move", 3);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Animator.Play: Animator on 'Walker' has no state 'Fly'"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Animator.CrossFade: Animator on 'Walker' has no state 'Fly'"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has no layer 3"));
    EXPECT_THROW((void)animator.GetCurrentAnimatorStateInfo(1), IndexOutOfRangeError);
}

TEST_F(AnimatorTest, CrossFadeBlendsOverTheNormalisedDuration) {
    Animator& animator = MakeAnimator(WalkerController());
    world.RunFrame(kFrame);
    // Half of Idle's 1 s: a 0.5 s fade.
    animator.CrossFade("Move", 0.5f);
    EXPECT_TRUE(animator.IsInTransition(0));
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(animator.GetNextAnimatorStateInfo(0).IsName("Move"));
    // A fade enters its target when it starts and exits its source when it ends, so the hooks come
    // in the opposite order to Play's.
    EXPECT_EQ(recorder->lines.back(), "enter Move");

    Run(0.25f);
    EXPECT_TRUE(animator.IsInTransition(0));
    // The target runs during the fade: 0.25 s of Move's 2 s is 0.125.
    EXPECT_NEAR(animator.GetNextAnimatorStateInfo(0).normalizedTime, 0.125f, 1e-3f);
    // Halfway: Idle's 0 and Move's 0.25 weigh the same.
    EXPECT_NEAR(body->localPosition().y, 0.125f, 1e-3f);

    // Completes the 0.5 s. Move keeps the time it gathered while fading in, so it stands at 0.5 s,
    // or 0.25 normalised, and is not started again.
    Run(0.25f);
    EXPECT_FALSE(animator.IsInTransition(0));
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));
    // Without a fade there is no next state, which shows as a name hash of 0.
    EXPECT_EQ(animator.GetNextAnimatorStateInfo(0).nameHash, 0);
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-3f);
    EXPECT_NEAR(body->localPosition().y, 0.5f, 1e-3f);
    EXPECT_EQ(recorder->lines.back(), "exit Idle");
}

TEST_F(AnimatorTest, CrossFadeOffsetsAndFixedDurations) {
    Animator& animator = MakeAnimator(WalkerController());
    // The duration is in seconds, but the start offset is still a fraction: 0.5 puts Move at 1 s,
    // where half a second would read as 0.25. Layer -1 ends up on the base layer.
    animator.CrossFadeInFixedTime("Move", 0.2f, -1, 0.5f);
    EXPECT_NEAR(animator.GetNextAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-6f);
    Run(0.1f);
    EXPECT_TRUE(animator.IsInTransition(0));
    Run(0.1f);
    EXPECT_FALSE(animator.IsInTransition(0));

    // Starting the fade itself halfway leaves half of it.
    animator.CrossFade("Idle", 0.2f, 0, 0, 0.5f);  // 0.2 of Move's 2 s: 0.4 s, 0.2 s left
    Run(0.1f);
    EXPECT_TRUE(animator.IsInTransition(0));
    Run(0.1f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, AnInterruptingCrossFadeSettlesOnTheHeavierState) {
    Animator& animator = MakeAnimator(WalkerController());
    world.RunFrame(kFrame);
    animator.CrossFadeInFixedTime("Move", 1);
    // Three quarters through the fade Move weighs 0.75 and Idle 0.25, so the interrupting fade
    // starts from Move.
    Run(0.75f);
    animator.CrossFadeInFixedTime("Idle", 1);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));
    EXPECT_TRUE(animator.GetNextAnimatorStateInfo(0).IsName("Idle"));

    animator.CrossFadeInFixedTime("Move", 1);  // Idle weighs nothing yet: that fade is dropped
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));
    EXPECT_TRUE(animator.GetNextAnimatorStateInfo(0).IsName("Move"));
    // Idle is exited when its fade is dropped, just before Move is entered again, which leaves
    // "exit Idle" second from last.
    EXPECT_EQ(recorder->lines[recorder->lines.size() - 2], "exit Idle");
}

TEST_F(AnimatorTest, ParametersAreReadAndWrittenByNameOrHash) {
    Animator& animator = MakeAnimator(WalkerController());
    const std::int32_t speed = Animator::StringToHash("speed");
    // Builds the same text at run time, to show that the hash follows the characters and not the
    // literal's address.
    EXPECT_EQ(speed, Animator::StringToHash(std::string("sp") + "eed"));
    EXPECT_NE(speed, Animator::StringToHash("Speed"));
    EXPECT_TRUE(animator.HasParameter(speed));

    animator.SetFloat(speed, 1.5f);
    EXPECT_EQ(animator.GetFloat("speed"), 1.5f);
    animator.SetInteger("steps", 4);
    EXPECT_EQ(animator.GetInteger(Animator::StringToHash("steps")), 4);
    animator.SetBool("grounded", true);
    EXPECT_TRUE(animator.GetBool("grounded"));
    animator.SetTrigger("stop");
    // A trigger is read as a Bool: true from SetTrigger until it is reset or a transition uses it
    // up.
    EXPECT_TRUE(animator.GetBool("stop"));
    animator.ResetTrigger("stop");
    EXPECT_FALSE(animator.GetBool("stop"));

    LogCapture log;
    // A wrong parameter name or type logs a warning and changes nothing: the unknown one reads as
    // 0, and speed keeps its 1.5.
    animator.SetFloat("height", 2);
    EXPECT_EQ(animator.GetFloat("height"), 0);
    animator.SetInteger("speed", 3);
    EXPECT_EQ(animator.GetFloat("speed"), 1.5f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator on 'Walker': no parameter 'height'"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "parameter 'speed' is a Float, not a Int"));
}

TEST_F(AnimatorTest, ParametersStartAtTheirDefaults) {
    AnimatorController controller = WalkerController();
    controller.parameters[0].defaultFloat = 0.5f;
    controller.parameters[2].defaultInt = 7;
    Animator& animator = MakeAnimator(controller);
    EXPECT_EQ(animator.GetFloat("speed"), 0.5f);
    EXPECT_EQ(animator.GetInteger("steps"), 7);
    animator.SetInteger("steps", 1);
    // Rebinding puts parameters back to the controller's defaults, so the 1 set above becomes 7
    // again.
    animator.Rebind();
    EXPECT_EQ(animator.GetInteger("steps"), 7);
}

TEST_F(AnimatorTest, TransitionsFollowParametersAndUseUpTriggers) {
    AnimatorController controller = WalkerController();
    // No duration is set, so this transition switches within a frame, while the way back fades
    // over 0.25 s.
    AnimatorTransition toMove;
    toMove.destination = "Move";
    toMove.conditions.push_back({"speed", AnimatorConditionMode::Greater, 0.1f});
    controller.layers[0].states[0].transitions.push_back(toMove);
    AnimatorTransition toIdle;
    toIdle.destination = "Idle";
    toIdle.conditions.push_back({"stop", AnimatorConditionMode::If, 0});
    toIdle.duration = 0.25f;
    toIdle.fixedDuration = true;
    controller.layers[0].states[1].transitions.push_back(toIdle);
    Animator& animator = MakeAnimator(controller);

    Run(0.1f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    animator.SetFloat("speed", 1);
    world.RunFrame(kFrame);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));

    animator.SetTrigger("stop");
    world.RunFrame(kFrame);
    EXPECT_TRUE(animator.IsInTransition(0));
    // The trigger is spent when the transition starts, not when the fade ends. Left set, it could
    // send the walker back a second time.
    EXPECT_FALSE(animator.GetBool("stop"));
    Run(0.25f);
    // speed is still above 0.1: back to Move at once.
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));
    // With speed below the threshold, Idle's own transition no longer fires, so this time the
    // walker stays there.
    animator.SetFloat("speed", 0);
    animator.SetTrigger("stop");
    Run(0.5f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, ExitTimeAndAnyStateTransitions) {
    AnimatorController controller = WalkerController();
    AnimatorTransition backToIdle;
    backToIdle.destination = "Idle";
    backToIdle.hasExitTime = true;
    // Measured in clip lengths, so 1 means the end of Move, 2 s after it starts.
    backToIdle.exitTime = 1;
    controller.layers[0].states[1].transitions.push_back(backToIdle);
    AnimatorTransition anyToMove;
    anyToMove.destination = "Move";
    anyToMove.conditions.push_back({"steps", AnimatorConditionMode::Equals, 3});
    controller.layers[0].anyStateTransitions.push_back(anyToMove);
    AnimatorTransition noCondition;  // neither condition nor exit time: never taken
    noCondition.destination = "Move";
    controller.layers[0].states[0].transitions.push_back(noCondition);
    Animator& animator = MakeAnimator(controller);

    Run(0.5f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    animator.SetInteger("steps", 3);
    world.RunFrame(kFrame);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));
    // Left at 3, the any-state condition would stay true and pull the walker back to Move as soon
    // as it reached Idle.
    animator.SetInteger("steps", 0);
    // With the frame above Move has run for about 1.92 s, just short of its exit time. The next
    // 0.2 s carry it past 2 s.
    Run(1.9f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));
    Run(0.2f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, TransitionsToUnknownStatesAreReportedOnce) {
    AnimatorController controller = WalkerController();
    AnimatorTransition broken;
    broken.destination = "Fly";
    broken.hasExitTime = true;
    controller.layers[0].states[0].transitions.push_back(broken);
    // Opened before the animator gets its controller, so a report made while binding is counted
    // too.
    LogCapture log;
    Animator& animator = MakeAnimator(controller);
    Run(2);
    // Exactly one error over 120 frames: the broken transition must not be reported again on each
    // update.
    EXPECT_EQ(log.Count(LogLevel::Error, "transition from 'Idle' leads to unknown state 'Fly'"), 1);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, EventsCallTheirMethodByNameWhenPassed) {
    AnimatorController controller = WalkerController();
    controller.layers[0].states[0].clip.AddEvent(0.5f, "OnStep", "left");
    // Filled in before the next AddEvent, which may move the clip's events and leave this
    // reference dangling.
    AnimationEvent& first = controller.layers[0].states[0].clip.events.back();
    first.intParameter = 7;
    first.floatParameter = 0.25f;
    const auto note = std::make_shared<EventNote>();
    first.objectReferenceParameter = note;
    // Nothing handles this message, so it must pass without adding to the step count.
    controller.layers[0].states[0].clip.AddEvent(0.9f, "OnNothing");
    controller.layers[0].states[1].clip.AddEvent(2, "OnStep", "end");
    Animator& animator = MakeAnimator(controller);
    // 27 frames end at 0.45 s, before the event at 0.5 s, and the next six carry the clip past it.
    Run(0.45f);
    EXPECT_EQ(events->steps, 0);
    Run(0.1f);
    EXPECT_EQ(events->steps, 1);
    EXPECT_EQ(events->parameters, std::vector<std::string>{"left"});
    EXPECT_EQ(events->ints, std::vector<std::int32_t>{7});
    EXPECT_EQ(events->floats, std::vector<float>{0.25f});
    EXPECT_EQ(events->objects, std::vector<std::shared_ptr<Asset>>{note});
    // The event is only exposed while its message is being delivered.
    EXPECT_EQ(animator.firingEvent(), nullptr);
    // Idle loops: once per pass.
    Run(2);
    EXPECT_EQ(events->steps, 3);

    // An event at a one-shot clip's very end fires once, when it is reached.
    animator.Play("Move");
    // Runs a second beyond the clip's end, which would show the event firing again while the last
    // pose is held.
    Run(3);
    EXPECT_EQ(events->steps, 4);
    EXPECT_EQ(events->parameters.back(), "end");
}

TEST_F(AnimatorTest, ALongStepFiresEveryPassOfALoop) {
    AnimatorController controller = WalkerController();
    controller.layers[0].states[0].clip.AddEvent(0.5f, "OnStep");
    Animator& animator = MakeAnimator(controller);
    // Disabling keeps the world from stepping the animator, while a direct Update still advances
    // it.
    animator.SetEnabled(false);
    // One step of 3.2 s passes the event at 0.5, 1.5 and 2.5 s, but does not reach 3.5 s.
    animator.Update(3.2f);
    EXPECT_EQ(events->steps, 3);
}

TEST_F(AnimatorTest, AnEventThatChangesStateStopsTheRestOfTheUpdate) {
    AnimatorController controller = WalkerController();
    controller.layers[0].states[0].clip.AddEvent(0.5f, "OnStep");
    controller.layers[0].states[0].clip.AddEvent(0.6f, "OnStep");
    Animator& animator = MakeAnimator(controller);
    events->playOnStep = "Move";
    animator.SetEnabled(false);
    // The step covers both events. The first one switches to Move, so the event at 0.6 s belongs
    // to a state that no longer plays and must not fire.
    animator.Update(1);
    EXPECT_EQ(events->steps, 1);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));
}

TEST_F(AnimatorTest, AnEventThatDestroysTheAnimatorEndsItsUpdate) {
    AnimatorController controller = WalkerController();
    controller.layers[0].states[0].clip.AddEvent(0.5f, "OnStep");
    controller.layers[0].states[0].clip.AddEvent(0.6f, "OnStep");
    Animator& animator = MakeAnimator(controller);
    events->destroyOnStep = true;
    // Stepped by hand: the destroyed objects stay in memory until a frame ends.
    animator.Update(1);
    // The event at 0.6 s lies within the same step and would make this 2 if the update went on
    // after the destruction.
    EXPECT_EQ(events->steps, 1);
    EXPECT_TRUE(walker.IsDestroyed());
}

// Replacing the controller under the code that it is calling would pull its data away.
class Rebinder final : public Component, public StateBehaviour {
public:
    ENGINE_COMPONENT(Rebinder)
    void OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) override {
        animator.SetController({});
    }
};

TEST_F(AnimatorTest, BehavioursCannotReplaceTheControllerTheyRunFrom) {
    AnimatorController controller = WalkerController();
    // Move now carries two behaviours, the recorder and then the Rebinder.
    controller.layers[0].states[1].behaviours.push_back(&walker.AddComponent<Rebinder>());
    Animator& animator = MakeAnimator(controller);
    LogCapture log;
    animator.Play("Move");
    // The refusal reaches the log as an exception, but does not leave Play: the switch to Move
    // completes and the old controller stays in use.
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "the controller cannot change or rebind while"));
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));
    EXPECT_EQ(animator.layerCount(), 1);
}

TEST_F(AnimatorTest, SpeedAndUpdateModeChooseTheClock) {
    Animator& animator = MakeAnimator(WalkerController());
    animator.Play("Move");
    animator.SetSpeed(2);
    Run(0.5f);
    // At double speed, 0.5 s of frames plays 1 s of Move's 2 s.
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-3f);

    // A time scale of 0 freezes an animator that runs on scaled time. With unscaled time and speed
    // 1, the last half second takes it from 1 s to 1.5 s, or 0.75.
    world.time().timeScale = 0;
    Run(0.5f);
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-3f);
    animator.SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
    animator.SetSpeed(1);
    Run(0.5f);
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f, 1e-3f);
}

TEST_F(AnimatorTest, DisabledAnimatorsHoldStill) {
    Animator& animator = MakeAnimator(WalkerController());
    animator.Play("Move");
    Run(0.5f);
    animator.SetEnabled(false);
    Run(0.5f);
    // Still where it stopped at 0.5 s. Enabling it again continues from there and does not catch
    // up on the frames it missed.
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-3f);
    animator.SetEnabled(true);
    Run(0.5f);
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, UpperLayersBlendOverLowerOnesByWeight) {
    AnimatorController controller = WalkerController();
    AnimationClip raise = Clip("Wave", true, AnimationCurve::Constant(0, 1, 4));
    raise.SetCurve("Body", "rotation.z", AnimationCurve::Constant(0, 1, 90));
    // AddLayer returns the new layer, which becomes index 1. The state below has to name that
    // index to avoid landing on the base layer.
    controller.AddLayer("Arms").weight = 0.5f;
    controller.AddState("Wave", raise, 1).behaviours.push_back(recorder);
    Animator& animator = MakeAnimator(controller);
    EXPECT_EQ(animator.layerCount(), 2);
    EXPECT_EQ(animator.GetLayerIndex("Arms"), 1);
    EXPECT_EQ(animator.GetLayerName(1), "Arms");
    EXPECT_TRUE(animator.HasState(1, Animator::StringToHash("Wave")));
    EXPECT_FALSE(animator.HasState(0, Animator::StringToHash("Wave")));

    world.RunFrame(kFrame);
    // Layers are entered from the base upwards.
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"enter Idle", "enter Wave @1"}));
    // Half weight takes the pose halfway from the base layer to this one: from 0 to 4 gives 2, and
    // from 0 to 90 degrees gives 45. At full weight the upper layer hides the base.
    EXPECT_NEAR(body->localPosition().y, 2, 1e-4f);
    EXPECT_NEAR(body->localEulerAngles().z, 45, 1e-3f);
    animator.SetLayerWeight(1, 1);
    world.RunFrame(kFrame);
    EXPECT_NEAR(body->localPosition().y, 4, 1e-4f);
    EXPECT_NEAR(body->localEulerAngles().z, 90, 1e-3f);
    // Two layers make 1 the highest valid index.
    EXPECT_THROW(animator.SetLayerWeight(2, 1), IndexOutOfRangeError);
}

TEST_F(AnimatorTest, UnanimatedValuesAndAxesAreLeftAlone) {
    body->SetLocalPosition({3, 0, 5});
    body->SetLocalEulerAngles({0, 120, 0});
    AnimatorController controller = WalkerController();
    // Turns about x alone, reaching 10 degrees after the 1 s played below, so y and z have to come
    // from the pose set above.
    controller.layers[0].states[1].clip.SetCurve("Body", "rotation.x",
                                                 AnimationCurve::Linear(0, 0, 2, 20));
    Animator& animator = MakeAnimator(controller);
    animator.Play("Move");
    Run(1);
    EXPECT_NEAR(body->localPosition().x, 3, 1e-5f);
    EXPECT_NEAR(body->localPosition().z, 5, 1e-5f);
    EXPECT_NEAR(body->localPosition().y, 1, 1e-3f);
    // Y keeps its 120 degrees although the decomposed angles of such a rotation may differ.
    const Quat expected = QuatFromEulerDegrees({10, 120, 0});
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(body->localRotation(), expected)), 1, 1e-4f);
    EXPECT_EQ(body->localScale(), Vec3(1, 1, 1));
}

TEST_F(AnimatorTest, PropertiesThatNoPlayingStateDrivesShowTheirRestValue) {
    // Set before the animator exists, so 3 is the rest value that the property returns to.
    body->SetLocalScale({1, 3, 1});
    AnimatorController controller = WalkerController();
    controller.layers[0].states[0].clip.SetCurve("Body", "scale.y",
                                                 AnimationCurve::Constant(0, 1, 5));
    Animator& animator = MakeAnimator(controller);
    world.RunFrame(kFrame);
    EXPECT_FLOAT_EQ(body->localScale().y, 5);
    animator.CrossFadeInFixedTime("Move", 0.5f);
    Run(0.25f);
    // Idle drives the scale to 5 and Move does not drive it, so Move counts as the rest value 3:
    // halfway gives 4, and the end of the fade gives 3.
    EXPECT_NEAR(body->localScale().y, 4, 1e-3f);
    Run(0.25f);
    EXPECT_FLOAT_EQ(body->localScale().y, 3);
    animator.Play("Idle");
    world.RunFrame(kFrame);
    EXPECT_FLOAT_EQ(body->localScale().y, 5);
}

TEST_F(AnimatorTest, CurvesOnMissingPathsOrUnknownPropertiesAreSkipped) {
    AnimatorController controller = WalkerController();
    // Put together by hand because SetCurve throws for an unknown property, as the last check
    // shows. Data that skips SetCurve must still be handled when the controller is bound.
    TransformCurve bad;
    bad.path = "Body";
    bad.property = "color.r";
    controller.layers[0].states[1].clip.curves.push_back(bad);
    // No "Tail" object exists yet. A missing path is no error for SetCurve, unlike a bad property.
    controller.layers[0].states[1].clip.SetCurve("Tail", "scale.x",
                                                 AnimationCurve::Linear(0, 1, 1, 2));
    LogCapture log;
    Animator& animator = MakeAnimator(controller);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "unknown property 'color.r'"));
    animator.Play("Move");
    Run(0.5f);
    // The valid curve in the same clip plays on despite its two unusable neighbours.
    EXPECT_NEAR(body->localPosition().y, 0.5f, 1e-3f);
    // A child added later is found.
    Transform& tail = world.CreateObject("Tail", &walker.transform()).transform();
    // Brings Move to 1 s, the last key of the tail's curve, so its scale is 2 even though the
    // child missed the first half.
    Run(0.5f);
    EXPECT_NEAR(tail.localScale().x, 2, 1e-4f);
    EXPECT_THROW(AnimationClip().SetCurve("Body", "colour", {}), InvalidArgumentError);
}

TEST_F(AnimatorTest, InstancedCopiesCarryTheirControllerAndBehaviours) {
    AnimatorController controller = WalkerController();
    controller.layers[0].states[0].clip.AddEvent(0.5f, "OnStep");
    // No frame runs before the copy is made, so the original has not entered Idle and its recorder
    // is still empty.
    MakeAnimator(controller).SetSpeed(2);
    SceneObject& copy = world.Instantiate(walker);
    auto* animator = copy.GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->speed(), 2);
    ASSERT_EQ(animator->layerCount(), 1);
    EXPECT_EQ(animator->controller().layers[0].states[1].clip.curves.size(), 1u);
    auto* copyRecorder = copy.GetComponent<StateRecorder>();
    // The copy's states call the copy's recorder, not the original's.
    EXPECT_EQ(animator->controller().layers[0].states[0].behaviours[0].get(), copyRecorder);
    animator->Play("Move");
    EXPECT_EQ(copyRecorder->lines, std::vector<std::string>{"enter Move"});
    // Has to be checked before Run, which steps the original as well and makes it enter Idle.
    EXPECT_TRUE(recorder->lines.empty());
    Run(0.3f);
    // The original's Idle passes its event during these frames, but the copy is in Move, so its
    // own counter must stay at 0.
    EXPECT_EQ(copy.GetComponent<EventCounter>()->steps, 0);
    Transform* copyBody = copy.transform().Find("Body");
    // 0.3 s at the copied speed of 2 plays 0.6 s of Move, which rises one unit per second.
    EXPECT_NEAR(copyBody->localPosition().y, 0.6f, 1e-3f);
}

TEST_F(AnimatorTest, HumanoidBonesResolveToNamedDescendants) {
    // The bones sit below Body rather than directly under the walker, and the hand is inactive, so
    // the lookup has to search all depths and include inactive objects.
    Transform& hips = world.CreateObject("rig_hips", body).transform();
    SceneObject& hand = world.CreateObject("rig_hand_l", &hips);
    hand.SetActive(false);
    Animator& animator = walker.AddComponent<Animator>();
    EXPECT_FALSE(animator.isHuman());
    animator.SetAvatar(
        Avatar{{{"Hips", "rig_hips"}, {"LeftHand", "rig_hand_l"}, {"Head", "nothing"}}});
    EXPECT_TRUE(animator.isHuman());
    EXPECT_EQ(animator.GetBoneTransform(HumanBone::Hips), &hips);
    EXPECT_EQ(animator.GetBoneTransform(HumanBone::LeftHand), &hand.transform());
    // A mapped bone whose object is missing, a bone the avatar leaves out and a name that is no
    // bone all give null. Only an enum value outside the range throws.
    EXPECT_EQ(animator.GetBoneTransform(HumanBone::Head), nullptr);
    EXPECT_EQ(animator.GetBoneTransform(HumanBone::RightHand), nullptr);
    EXPECT_EQ(animator.GetBoneTransform("LeftHand"), &hand.transform());
    EXPECT_EQ(animator.GetBoneTransform("Tail"), nullptr);
    EXPECT_THROW((void)animator.GetBoneTransform(HumanBone::kCount), IndexOutOfRangeError);
    EXPECT_STREQ(HumanBoneName(HumanBone::UpperChest), "UpperChest");
    // Pins the number itself, so that inserting or reordering enum values does not go unnoticed.
    EXPECT_EQ(static_cast<int>(HumanBone::UpperChest), 54);
    EXPECT_EQ(HumanBoneFromName("LeftThumbProximal"), HumanBone::LeftThumbProximal);
    EXPECT_EQ(HumanBoneFromName("Tail"), std::nullopt);
}

TEST(AnimationTypesTest, RegistersTheAnimator) {
    RegisterAnimationTypes();
    // Data files name components by this string, so an animator in a template can only be read
    // once it is registered.
    EXPECT_TRUE(ComponentTypes::Has("Animator"));
}

}  // namespace
}  // namespace engine
