// Animators described in data files: what a template carries, and what a bad one is told.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/animation/StateBehaviour.h"
#include "engine/assets/DataFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "tests/support/TempDirectory.h"

namespace engine {
namespace {

class EnterCounter final : public Component, public StateBehaviour {
public:
    ENGINE_COMPONENT(EnterCounter)
    int enters = 0;
    // Counts entries only, so a state that keeps playing does not raise the number.
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { ++enters; }
};

// Move is listed before Idle although Idle is the default, so starting in Idle proves that
// defaultState is read rather than the first state taken. The order also fixes the path
// "/layers/0/states/0/..." that a bad-data case below expects. Move's behaviour is a reference to
// the object named "Walker", which must lead to the EnterCounter on it.
constexpr const char* kWalker = R"({
  "name": "Walker",
  "components": [
    {"type": "EnterCounter"},
    {"type": "Animator", "fields": {
      "_speed": 1.5,
      "_controller": {
        "parameters": [{"name": "moving", "type": "Bool"}],
        "layers": [{"name": "Base", "defaultState": "Idle", "states": [
          {"name": "Move", "behaviours": [{"ref": "Walker"}],
           "clip": {"name": "Move", "loop": true, "curves": [
             {"path": "Body", "property": "position.y",
              "curve": {"keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 0.2},
                                 {"time": 1, "value": 0}]}}]},
           "transitions": [{"destination": "Idle", "duration": 0.1, "fixedDuration": true,
                            "conditions": [{"parameter": "moving", "mode": "IfNot"}]}]},
          {"name": "Idle",
           "clip": {"name": "Idle", "loop": true, "curves": [
             {"path": "Body", "property": "scale.y",
              "curve": {"keys": [{"time": 0, "value": 1}, {"time": 2, "value": 1.1}]}}]},
           "transitions": [{"destination": "Move",
                            "conditions": [{"parameter": "moving", "mode": "If"}]}]}]}]}}}
  ],
  "children": [{"name": "Body"}]
})";

class AnimatorDataTest : public ::testing::Test {
protected:
    // The reader finds components by their type name, so both registrations must come before any
    // template is read. A fresh fixture is built for each test, so they are repeated within one
    // process.
    AnimatorDataTest() {
        RegisterAnimationTypes();
        ComponentTypes::Register<EnterCounter>();
    }
    World world;
};

TEST_F(AnimatorDataTest, ATemplateCarriesItsStatesClipsAndTransitions) {
    SceneObject& original = DataFile::ReadTemplate(world, kWalker, "Walker.json");
    // The test plays the instance, not the template, so the counter below also shows that the
    // behaviour reference was carried over to the copy.
    SceneObject& walker = world.Instantiate(original);
    auto& animator = *walker.GetComponent<Animator>();
    auto& counter = *walker.GetComponent<EnterCounter>();
    Transform& body = *walker.transform().Find("Body");
    EXPECT_EQ(animator.speed(), 1.5f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_EQ(animator.GetLayerName(0), "Base");

    animator.SetBool("moving", true);
    // The transition to Move gives no duration and switches within this one frame, without a fade
    // to wait for.
    world.RunFrame(1.f / 60);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Move"));
    EXPECT_EQ(counter.enters, 1);
    for (int i = 0; i < 19; ++i) world.RunFrame(1.f / 60);
    // 20 frames at speed 1.5: half a second into the move, at the top of the bob.
    EXPECT_NEAR(body.localPosition().y, 0.2f, 2e-3f);

    // Satisfies the IfNot condition. The fade back is fixed at 0.1 s, six frames at 60 per second,
    // so the six frames after the one that starts it are enough to finish it.
    animator.SetBool("moving", false);
    world.RunFrame(1.f / 60);
    EXPECT_TRUE(animator.IsInTransition(0));
    for (int i = 0; i < 6; ++i) world.RunFrame(1.f / 60);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorDataTest, WrittenAnimatorsReadBackTheSame) {
    SceneObject& original = DataFile::ReadTemplate(world, kWalker, "Walker.json");
    // The first writing is compared with a second one made after reading it back, not with
    // kWalker, whose layout need not match the writer's.
    const std::string written = DataFile::WriteTemplate(original);
    // Enum values must go out as names, because names are what the reader accepts.
    EXPECT_NE(written.find("\"mode\": \"IfNot\""), std::string::npos);
    EXPECT_NE(written.find("\"type\": \"Bool\""), std::string::npos);
    SceneObject& again = DataFile::ReadTemplate(world, written, "Written.json");
    EXPECT_EQ(DataFile::WriteTemplate(again), written);
}

// Two instances of one template point at the same loaded asset, yet each keeps its own playback
// position.
TEST_F(AnimatorDataTest, TemplatesShareAControllerAsset) {
    testing_support::TempDirectory resources;
    std::filesystem::create_directories(resources.path() / "Animations");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything loads it. The curve names no path and therefore moves the animator's own
    // object, and the layer names no default, so its only state starts.
    std::ofstream(resources.path() / "Animations" / "Bob.json") << R"({
      "type": "AnimatorControllerAsset",
      "fields": {"controller": {"layers": [{"states": [
        {"name": "Bob", "clip": {"loop": true, "curves": [{"property": "position.y",
          "curve": {"keys": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1},
                             {"time": 1, "value": 1, "inTangent": 1, "outTangent": 1}]}}]}}]}]}}})";
    Resources::SetRoot(resources.path());
    SceneObject& original = DataFile::ReadTemplate(
        world, R"({"name": "Buoy", "components": [{"type": "Animator", "fields": {
                   "_controllerAsset": "Animations/Bob"}}]})",
        "Buoy.json");
    auto& first = *world.Instantiate(original).GetComponent<Animator>();
    auto& second = *world.Instantiate(original).GetComponent<Animator>();
    ASSERT_NE(first.controllerAsset(), nullptr);
    EXPECT_EQ(first.controllerAsset(), second.controllerAsset());
    // Starts the second animator half a clip ahead. The curve is a straight line from 0 to 1 over
    // 1 s, so after 15 frames (0.25 s) the first stands at 0.25 and the second at 0.5 + 0.25 =
    // 0.75.
    second.Play("Bob", 0, 0.5f);
    for (int i = 0; i < 15; ++i) world.RunFrame(1.f / 60);
    EXPECT_NEAR(first.transform().localPosition().y, 0.25f, 1e-3f);
    EXPECT_NEAR(second.transform().localPosition().y, 0.75f, 1e-3f);

    // Its own controller again.
    first.SetController(AnimatorController{});
    // Setting a controller directly drops the link to the asset, and an empty controller leaves no
    // layers.
    EXPECT_EQ(first.controllerAsset(), nullptr);
    EXPECT_EQ(first.layerCount(), 0);
    // The root and the loaded assets are not held by the fixture, so both are reset here. A later
    // test that loads shipped assets would otherwise look in the temporary directory.
    Resources::UnloadAll();
    Resources::SetRoot({});
}

// The walker's shipped controller: "Idle" and "Move" looping on its "Model" child, so the
// path-following agent keeps the root.
TEST_F(AnimatorDataTest, TheShippedWalkerControllerBobsItsModel) {
    auto asset = Resources::Load<AnimatorControllerAsset>("Puzzle/MoverAnimator");
    ASSERT_NE(asset, nullptr);
    SceneObject& walker = world.CreateObject("Mover");
    Transform& model = world.CreateObject("Model", &walker.transform()).transform();
    auto& animator = walker.AddComponent<Animator>();
    animator.SetControllerAsset(asset);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // 36 frames are 0.6 s into Idle, where the model is stretched to 1.04.
    for (int i = 0; i < 36; ++i) world.RunFrame(1.f / 60);
    EXPECT_NEAR(model.localScale().y, 1.04f, 1e-3f);

    animator.Play("Move");
    for (int i = 0; i < 12; ++i) world.RunFrame(1.f / 60);
    // At the top of its hop: up and stretched (it squashes as it lands).
    EXPECT_NEAR(model.localPosition().y, 0.12f, 1e-3f);
    EXPECT_NEAR(model.localScale().y, 1.04f, 1e-3f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).loop);
    // The clips address the child by path, so the root must still be exactly at the origin.
    EXPECT_EQ(walker.transform().localPosition(), Vec3(0, 0, 0));
    animator.Play("Idle");
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

// One edit to kWalker: the text in from is replaced by to, and message must then appear in the
// error. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct BadCase {
    std::string name;
    std::string from;
    std::string to;
    std::string message;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one from the fixture.
class BadAnimatorData : public AnimatorDataTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadAnimatorData, IsRefusedWithTheWrongValueNamed) {
    std::string text = kWalker;
    const BadCase& c = GetParam();
    const auto at = text.find(c.from);
    // Stops the case if kWalker no longer holds the text to replace. Only the first match is
    // changed, so from must first occur at the value that is meant.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    try {
        (void)DataFile::ReadTemplate(world, text, "Walker.json");
        // FAIL records the failure and returns from the test, so reaching it means that the bad
        // text was read without an error.
        FAIL() << "accepted";
    } catch (const DataFileError& error) {
        // The message has to name the faulty value, and the check below wants the file name too,
        // so that a data author can find the mistake.
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("Walker.json"), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    AnimatorData, BadAnimatorData,
    ::testing::Values(
        BadCase{
            "ConditionMode", R"("mode": "IfNot")", R"("mode": "Unless")",
            "mode: unknown value 'Unless' (expected If, IfNot, Greater, Less, Equals, NotEqual)"},
        BadCase{"ParameterType", R"("type": "Bool")", R"("type": "Boolean")",
                "type: unknown value 'Boolean' (expected Float, Int, Bool, Trigger)"},
        BadCase{"KeyValue", R"("value": 0.2)", R"("value": "high")",
                "/layers/0/states/0/clip/curves/0/curve/keys/1/value: expected a number"}),
    [](const ::testing::TestParamInfo<BadCase>& row) { return row.param.name; });

}  // namespace
}  // namespace engine
