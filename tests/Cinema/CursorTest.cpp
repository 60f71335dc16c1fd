// The capture cursor driven by scripted mouse, touch and key input.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "tests/Cinema/CursorFixture.h"

namespace cinema_test {
namespace {

using engine::kMousePointerId;

TEST_F(CursorFixture, SetUpBuildsTheCanvasTheHandAndTheCentreMarkerAndFindsThemAgain) {
    MakeCursor();
    ASSERT_TRUE(cursor->initialized());
    engine::Transform& self = cursor->transform();
    ASSERT_EQ(self.childCount(), 2);
    EXPECT_EQ(self.GetChild(0).sceneObject().name(), "Cusor");
    EXPECT_EQ(self.GetChild(1).sceneObject().name(), "CenterImage");
    ASSERT_NE(cursor->handImage(), nullptr);
    EXPECT_EQ(cursor->handImage()->sprite(), settings->normalHand);
    engine::SceneObject* hand = cursor->handObject();
    // Switching the component off and on runs its set-up again; the unchanged child count and hand
    // pointer show that the existing objects were taken up.
    cursor->SetEnabled(false);
    cursor->SetEnabled(true);
    EXPECT_EQ(self.childCount(), 2) << "a second set-up builds nothing new";
    EXPECT_EQ(cursor->handObject(), hand);
}

TEST_F(CursorFixture, WithoutANormalHandTheErrorIsLoggedAndTheCursorDoesNothing) {
    settings->normalHand = nullptr;
    // The capture has to exist before the cursor is made, because the error is logged during
    // set-up.
    engine::LogCapture log;
    MakeCursor();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "カーソル画像が設定されていないよ！"));
    EXPECT_EQ(cursor->handImage(), nullptr);
    EXPECT_NE(cursor->centerObject(), nullptr);
    // The tap drives the press handling without a hand image; an exception thrown there would show
    // up in the log count.
    script->Tap(kMousePointerId, {100, 100});
    Frames(5);
    EXPECT_EQ(log.Count(engine::LogLevel::Exception), 0);
}

struct SmoothCase {
    const char* name;
    float smooth;
    float covered;  // fraction of the way to the pointer covered in one frame
};

// One run per row: the smoothing value goes into the settings, and the covered fraction is what
// the hand's movement is measured against.
class CursorSmoothing : public CursorFixture, public testing::WithParamInterface<SmoothCase> {};

TEST_P(CursorSmoothing, TheHandCoversItsFractionOfTheWayEachFrame) {
    settings->smooth = GetParam().smooth;
    MakeCursor();
    Frames(2);
    const Vec2 target{100, 700};
    script->MoveTo(kMousePointerId, target);
    for (int frame = 0; frame < 3; ++frame) {
        // The expectation starts from the hand's latest position, not from the first one. With 0.5
        // the remaining distance halves each time, leaving 1/2, 1/4 and then 1/8 of the way after
        // three frames.
        const Vec2 before = Hand();
        Frames(1);
        const Vec2 expected = before + (target - before) * GetParam().covered;
        EXPECT_NEAR(Hand().x, expected.x, 1e-3f) << frame;
        EXPECT_NEAR(Hand().y, expected.y, 1e-3f) << frame;
    }
}

// The rows show the smoothing value limited to the range 0 to 1: -1 acts like 0 and the hand never
// moves, 3 acts like 1 and it arrives in one frame.
INSTANTIATE_TEST_SUITE_P(Cases, CursorSmoothing,
                         testing::Values(SmoothCase{"Half", 0.5f, 0.5f}, SmoothCase{"Zero", 0, 0},
                                         SmoothCase{"Negative", -1, 0},
                                         SmoothCase{"AboveOne", 3, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CursorFixture,
       APointerOnTheEdgeIsInsideAndOneOffTheScreenLeavesTheHandOrSendsItToTheCentre) {
    // The odd width makes whole-pixel halving visible: 1081 / 2 gives 540, where a float division
    // would give 540.5.
    engine::Screen::SetSize(1081, 960);
    MakeCursor();
    Frames(2);
    script->MoveTo(kMousePointerId, {1081, 960});
    Frames(1);
    EXPECT_NEAR(Hand().x, 1081, 1e-3f) << "exactly on the edge counts as inside";
    EXPECT_NEAR(Hand().y, 960, 1e-3f);
    // Only x is off the screen, by 9 pixels; y is well inside, and the hand must still ignore the
    // whole position.
    script->MoveTo(kMousePointerId, {1090, 500});
    Frames(3);
    EXPECT_NEAR(Hand().x, 1081, 1e-3f) << "outside, without back-to-centre: stays";
    settings->backToCenter = true;
    Frames(1);
    EXPECT_NEAR(Hand().x, 540, 1e-3f) << "1081 / 2 in whole pixels";
    EXPECT_NEAR(Hand().y, 480, 1e-3f);
}

TEST_F(CursorFixture, PivotAngleFlipAndScaleFollowTheSettingsEveryFrame) {
    MakeCursor();
    // Changed after the cursor was made, so the values can reach the hand only if it reads the
    // settings again while frames run.
    settings->center = {0.25f, 0.75f};
    settings->angle = 90;
    settings->flip = true;
    settings->scale = 2;
    Frames(1);
    engine::Transform& hand = cursor->handObject()->transform();
    // The flip negates x alone: scale 2 becomes -2 on x and stays 2 on y and z.
    EXPECT_EQ(hand.localScale(), Vec3(-2, 2, 2));
    // Only the rotation is applied, without the mirrored scale, so 90 degrees takes {1, 0, 0} to
    // {0, 1, 0}.
    const Vec3 right = hand.localRotation() * Vec3(1, 0, 0);
    EXPECT_NEAR(right.y, 1, 1e-5f) << "a quarter turn about the screen normal";
    EXPECT_EQ(cursor->handObject()->GetComponent<engine::RectTransform>()->pivot(),
              Vec2(0.25f, 0.75f));
}

TEST_F(CursorFixture, ThePressedPictureShowsAfterTheDelaysAndNeverBeforeAPendingPressSwap) {
    settings->delayInSpeed = 0.25f;  // 16 frames
    MakeCursor();
    script->Press(kMousePointerId, {200, 200})
        .Wait(8)
        .Release(kMousePointerId);  // released 0.125 s later
    Frames(1);
    EXPECT_FALSE(Pressed());
    Frames(14);  // 0.234 s after the press
    EXPECT_FALSE(Pressed());
    Frames(2);  // 0.266 s
    EXPECT_TRUE(Pressed()) << "the swap waits out its delay even though the pointer is up";
    Frames(5);  // 0.125 + 0.25 = 0.375 s after the press is the release swap
    EXPECT_TRUE(Pressed());
    // 1 + 14 + 2 + 5 = 22 frames are 0.344 s, still short of the release swap at 0.375 s; three
    // more make 25 frames or 0.391 s, which is past it.
    Frames(3);
    EXPECT_FALSE(Pressed());
}

TEST_F(CursorFixture, WithoutDelaysThePictureSwapsInTheFramesOfPressAndRelease) {
    // Only the release is delayed here, by 8 frames of 1/64 s; the press delay stays 0 from the
    // fixture, so the press swap is due in its own frame.
    settings->delayOutSpeed = 0.125f;
    MakeCursor();
    script->Press(kMousePointerId, {200, 200}).Wait(3).Release(kMousePointerId);
    Frames(1);
    EXPECT_TRUE(Pressed());
    Frames(3);
    EXPECT_TRUE(Pressed()) << "the release swap waits delayOutSpeed";
    // Nine frames outlast the 8 frames of the release delay.
    Frames(9);
    EXPECT_FALSE(Pressed());
}

TEST_F(CursorFixture, WithoutAPressedPictureThereIsNoSwapAndNoTapMark) {
    // The normal hand stays set, so unlike in the test without one there is still a hand image
    // whose sprite can be checked.
    settings->tapedHand = nullptr;
    MakeCursor();
    script->Tap(kMousePointerId, {200, 200});
    Frames(4);
    EXPECT_EQ(cursor->handImage()->sprite(), settings->normalHand);
    EXPECT_EQ(cursor->tapMarkObject(), nullptr);
}

// One display mode and the input that drives it; the hiding and the fading tests both take their
// rows from this type.
struct HideCase {
    const char* name;
    int displayType;
    bool useKey;  // the key C instead of the pointer
};

class CursorHiding : public CursorFixture, public testing::WithParamInterface<HideCase> {
protected:
    // Starts or ends the input that the row names. Press and release must use the same pointer id,
    // or the hold would never end.
    void Hold(bool down) {
        if (GetParam().useKey) {
            down ? script->KeyDown(engine::Key::C) : script->KeyUp(engine::Key::C);
        } else {
            down ? script->Press(0, {300, 300}) : script->Release(0);
        }
    }
};

TEST_P(CursorHiding, TheHandIsActiveExactlyWhileHeld) {
    settings->DisplayType = GetParam().displayType;
    MakeCursor();
    // Frames without input come first, so that the inactive hand is the mode's own doing and not
    // just the state before any update.
    Frames(2);
    EXPECT_FALSE(HandActive());
    EXPECT_TRUE(engine::Screen::systemPointerVisible());
    Hold(true);
    Frames(1);
    EXPECT_TRUE(HandActive());
    EXPECT_FLOAT_EQ(HandAlpha(), 1);
    EXPECT_FALSE(engine::Screen::systemPointerVisible())
        << "the hand stands in for the system pointer";
    // Ten more frames show that the hand stays for as long as the hold lasts, not just in the
    // frame of the press.
    Frames(10);
    EXPECT_TRUE(HandActive());
    Hold(false);
    Frames(1);
    EXPECT_FALSE(HandActive());
    EXPECT_TRUE(engine::Screen::systemPointerVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, CursorHiding,
                         testing::Values(HideCase{"WhilePressed", 1, false},
                                         HideCase{"WhileKeyC", 3, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CursorFixture, AlwaysShownInModeZeroAndLeftAloneInAnUnknownMode) {
    MakeCursor();
    // The test hides the hand itself, so mode 0 has to actively switch it back on within the next
    // frame. In mode 9 the same hiding must survive, even through a tap.
    cursor->handObject()->SetActive(false);
    Frames(1);
    EXPECT_TRUE(HandActive());
    settings->DisplayType = 9;
    cursor->handObject()->SetActive(false);
    script->Tap(0, {10, 10});
    Frames(4);
    EXPECT_FALSE(HandActive());
}

// A suite of its own reuses Hold and the row type but gets other display modes: 2 and 4 instead of
// 1 and 3.
class CursorFading : public CursorHiding {};

TEST_P(CursorFading, TheHandFadesInOnThePressAndOutOnTheReleaseAndStaysActive) {
    settings->DisplayType = GetParam().displayType;
    MakeCursor();
    Frames(2);
    EXPECT_TRUE(HandActive());
    EXPECT_FLOAT_EQ(HandAlpha(), 1) << "nothing lowers it before the first press";
    Hold(true);
    Frames(1);
    EXPECT_NEAR(HandAlpha(), delta * settings->fadeInSpeed, 1e-5f)
        << "the routine's first step replaces the -0.1";
    float last = HandAlpha();
    int frames = 1;
    // Counting starts at 1 for the frame already run, and the limit of 100 ends the loop if the
    // alpha never passes 1. At a speed of 10, for instance, each frame adds 0.156, so the seventh
    // reaches 1.094 after 0.109 s, within two frames of 0.1 s.
    for (; HandAlpha() <= 1 && frames < 100; ++frames) {
        Frames(1);
        EXPECT_GT(HandAlpha(), last);
        last = HandAlpha();
    }
    EXPECT_NEAR(static_cast<float>(frames) * delta, 1 / settings->fadeInSpeed, 2 * delta)
        << "about 0.1 s";
    Frames(5);
    // The last step may overshoot, so the comparison is with the value reached and not with 1.
    EXPECT_FLOAT_EQ(HandAlpha(), last) << "the fade ends just above 1";
    Hold(false);
    Frames(20);
    EXPECT_LT(HandAlpha(), 0.f);
    EXPECT_TRUE(HandActive()) << "invisible but active";
    EXPECT_TRUE(engine::Screen::systemPointerVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, CursorFading,
                         testing::Values(HideCase{"WithThePointer", 2, false},
                                         HideCase{"WithKeyC", 4, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CursorFixture, TheTapMarkStaysWhereThePressWasGrowsToTwiceItsSizeAndEnds) {
    MakeCursor();
    const Vec2 tap{150, 250};
    // The pointer moves far away right after the release, so a mark that followed the hand would
    // be caught by the position checks below.
    script->Press(kMousePointerId, tap)
        .Wait(1)
        .Release(kMousePointerId)
        .MoveTo(kMousePointerId, {400, 700});
    Frames(1);
    engine::SceneObject* mark = cursor->tapMarkObject();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->name(), "TappedEffect");
    EXPECT_EQ(mark->transform().parent(), &cursor->transform())
        << "left on the cursor at the end of the frame";
    EXPECT_FLOAT_EQ(mark->transform().localScale().x, 0.1f);
    // With the first frame this makes six steps of 0.1, hence the scale of 0.6.
    Frames(5);
    EXPECT_NEAR(mark->transform().position().x, tap.x, 1e-3f)
        << "the hand moved on; the mark did not";
    EXPECT_NEAR(mark->transform().position().y, tap.y, 1e-3f);
    EXPECT_NEAR(mark->transform().localScale().x, 0.6f, 1e-4f) << "a tenth per frame";
    EXPECT_TRUE(mark->activeSelf());
    // 22 frames in all; at 0.1 per frame the scale reaches 2 around the twentieth, so the mark has
    // ended by now.
    Frames(16);
    EXPECT_FALSE(mark->activeSelf()) << "gone once twice its size";

    // The colour changes between two taps, so the reused mark must take it from the settings again
    // and not keep the one it was made with.
    settings->tapedEffectColor = {1, 0, 0, 0.5f};
    script->Tap(kMousePointerId, tap);
    Frames(2);
    EXPECT_EQ(cursor->tapMarkObject(), mark) << "one mark, reused";
    EXPECT_TRUE(mark->activeSelf());
    EXPECT_EQ(mark->GetComponent<engine::Image>()->color(), engine::Color(1, 0, 0, 0.5f));
}

TEST_F(CursorFixture, DestroyingTheCursorGivesThePlatformItsPointerBack) {
    MakeCursor();
    // This frame lets the cursor hide the system pointer first; otherwise the final check would
    // pass without anything being restored.
    Frames(1);
    EXPECT_FALSE(engine::Screen::systemPointerVisible());
    // No frame runs before the check, so the pointer has to come back during the destroy call
    // itself.
    world.Destroy(cursor->sceneObject());
    EXPECT_TRUE(engine::Screen::systemPointerVisible());
}

}  // namespace
}  // namespace cinema_test
