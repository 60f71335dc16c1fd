// The press animation of a UI button, pressed through scripted pointer input at the button's
// screen position on a real canvas with the UI raycaster, as a finger would.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"
#include "src/Kit/UI/ButtonPressAnimation.h"

namespace {

using engine::Vec2;
using Harlune::UI::ButtonPressAnimation;

// Sets the saved fields the way a scene file does.
class FieldSetter final : public engine::PassiveFieldVisitor {
public:
    FieldSetter(engine::RectTransform* root, float pressY) : _root(root), _pressY(pressY) {}
    using engine::PassiveFieldVisitor::Visit;
    void VisitReference(std::string_view name, engine::ReferenceField& field) override {
        // Set's result is kept so that Build can assert that the field was visited under this name
        // and took the reference.
        if (name == "_root") rootSet = field.Set(_root);
    }
    void Visit(std::string_view name, float& value) override {
        if (name == "_pressY") value = _pressY;
    }
    bool rootSet = false;

private:
    engine::RectTransform* _root;
    float _pressY;
};

class ButtonPress : public testing::Test {
protected:
    // At this step 3 frames make 0.05 s, the time to sink, and 15 make 0.25 s, the time to come
    // back.
    static constexpr float kDelta = 1.f / 60.f;

    // A 200 x 100 button in the middle of the screen whose face rests at `authoredY`.
    void Build(float authoredY = 0, float pressY = -15) {
        // The input system takes over the source; `script` only borrows it, and the cast relies on
        // SetSource returning the source just given.
        script =
            static_cast<engine::ScriptedInputSource*>(world.System<engine::InputSystem>().SetSource(
                std::make_unique<engine::ScriptedInputSource>()));
        engine::SceneObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        canvas.AddComponent<engine::UiRaycaster>();
        engine::SceneObject& button = world.CreateObject("Button", &canvas.transform());
        // Inactive until its fields are set, so that the animation is not enabled before it has
        // its root and depth.
        button.SetActive(false);
        button.AddComponent<engine::RectTransform>().SetSizeDelta({200, 100});
        // Invisible but still the raycast target. The face opts out below, so what the finger hits
        // does not move with the animation.
        button.AddComponent<engine::Image>().SetColor(engine::Color::Clear());
        engine::SceneObject& face = world.CreateObject("Face", &button.transform());
        root = &face.AddComponent<engine::RectTransform>();
        root->SetSizeDelta({200, 100});
        // The x of 4 lets tests see that only y is animated.
        root->SetAnchoredPosition({4, authoredY});
        face.AddComponent<engine::Image>().SetRaycastTarget(false);
        animation = &button.AddComponent<ButtonPressAnimation>();
        FieldSetter setter(root, pressY);
        animation->VisitFields(setter);
        ASSERT_TRUE(setter.rootSet);
        button.SetActive(true);
        world.RunFrame(kDelta);  // lays the canvas out
        engine::Vec3 corners[4];
        button.GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
        // Halfway between two opposite corners; the scripts use it as a screen position.
        centre = {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }
    float FaceY() const { return root->anchoredPosition().y; }
    // Runs `count` frames and returns the face's height after each.
    std::vector<float> Frames(int count) {
        std::vector<float> heights;
        for (int i = 0; i < count; ++i) {
            world.RunFrame(kDelta);
            heights.push_back(FaceY());
        }
        return heights;
    }

    // Owns what the pointers below refer to; Build fills them in.
    engine::World world;
    engine::ScriptedInputSource* script = nullptr;
    engine::RectTransform* root = nullptr;
    ButtonPressAnimation* animation = nullptr;
    Vec2 centre{0, 0};
};

TEST_F(ButtonPress, TheFaceSinksWhilePressedAndSpringsBackWithABounceOnRelease) {
    Build();
    script->Press(0, centre);
    const std::vector<float> sinking = Frames(3);  // 0.05 s
    EXPECT_LT(sinking[0], 0.f);
    EXPECT_GT(sinking[0], -15.f);
    EXPECT_FLOAT_EQ(sinking[2], -15.f);
    EXPECT_FLOAT_EQ(Frames(30).back(), -15.f) << "it stays down while held";
    EXPECT_FLOAT_EQ(root->anchoredPosition().x, 4.f) << "x is left alone";

    script->Release(0);
    const std::vector<float> rising = Frames(16);  // 0.25 s and a frame
    EXPECT_FLOAT_EQ(rising.back(), 0.f);
    // 16 frames were run, so this is the 15th, at 15 / 60 = 0.25 s; the one after it shows that
    // the face stays.
    EXPECT_FLOAT_EQ(rising[rising.size() - 2], 0.f) << "done after 0.25 s";
    EXPECT_LE(*std::max_element(rising.begin(), rising.end()), 0.f)
        << "a bounce never overshoots the rest height";
    bool fellBack = false;
    // The 0.1 margin keeps rounding noise from counting as a drop.
    for (std::size_t i = 1; i < rising.size(); ++i) fellBack |= rising[i] < rising[i - 1] - 0.1f;
    EXPECT_TRUE(fellBack)
        << "it bounces: the face comes up, drops back a little, and comes up again";
}

TEST_F(ButtonPress, SlidingOffTheButtonSpringsItBackAtTheExitBeforeTheRelease) {
    Build();
    // The button reaches 50 from its centre in y, so 300 is well off it. No release is queued yet.
    script->Press(0, centre).Wait(10).MoveTo(0, centre + Vec2{0, 300});
    Frames(10);
    EXPECT_FLOAT_EQ(FaceY(), -15.f);
    Frames(20);
    EXPECT_FLOAT_EQ(FaceY(), 0.f) << "back up while the finger is still down, off the button";
    script->Release(0);
    for (float y : Frames(20))
        EXPECT_FLOAT_EQ(y, 0.f) << "the later release starts from 0 and stays there";
}

TEST_F(ButtonPress, APressDuringTheBounceSinksFromWhereTheFaceIs) {
    Build();
    script->Press(0, centre).Wait(10).Release(0);
    Frames(10);
    // Five frames of a return that takes 15, so the face is caught between both ends.
    Frames(5);  // into the release
    const float before = FaceY();
    ASSERT_GT(before, -15.f);
    ASSERT_LT(before, 0.f);
    script->Press(0, centre);
    const std::vector<float> sinking = Frames(3);
    EXPECT_LT(sinking[0], before) << "no jump back to 0 first";
    EXPECT_GT(sinking[0], -15.f);
    EXPECT_FLOAT_EQ(sinking[2], -15.f);
    // Longer than a whole return, so a tween left over from the release would show here.
    EXPECT_FLOAT_EQ(Frames(20).back(), -15.f) << "the killed bounce does not come back";
}

TEST_F(ButtonPress, AnAuthoredHeightGivesWayToZeroAndIsRestoredOnEnabling) {
    Build(8);
    EXPECT_FLOAT_EQ(FaceY(), 8.f);
    script->Tap(0, centre);
    // Enough for 3 frames down and 15 up. The return ends at 0, not at the authored 8.
    Frames(30);
    EXPECT_FLOAT_EQ(FaceY(), 0.f);
    // The face is at 0 by now, so reading 8 afterwards means the authored height was remembered
    // earlier and is written back on enabling.
    animation->SetEnabled(false);
    animation->SetEnabled(true);
    EXPECT_FLOAT_EQ(FaceY(), 8.f);
    EXPECT_FLOAT_EQ(root->anchoredPosition().x, 4.f);
}

TEST_F(ButtonPress, EnablingAgainDoesNotStopARunningTween) {
    Build(0, -30);
    script->Press(0, centre);
    Frames(1);
    ASSERT_LT(FaceY(), 0.f);
    animation->SetEnabled(false);
    // Enabling puts the face at the authored 0 at once, but the tween begun by the press runs on
    // and takes it to -30 without a new press. Stopping tweens on disabling or enabling would
    // leave it at 0.
    animation->SetEnabled(true);
    EXPECT_FLOAT_EQ(FaceY(), 0.f);
    EXPECT_FLOAT_EQ(Frames(3).back(), -30.f);
}

}  // namespace
