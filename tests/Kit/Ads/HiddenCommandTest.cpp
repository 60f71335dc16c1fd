// The tap-pattern unlock, driven through the real pointer system by scripted touches.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PointerHandlers.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "src/Kit/Ads/HiddenCommand.h"
#include "tests/support/PressCounter.h"

namespace Harlune {
namespace {

using engine::Vec2;

// The centre of a keypad region (1 lower left ... 9 upper right) on the default screen.
Vec2 RegionCentre(char digit) {
    // Digits run left to right and then upwards, as y grows from the bottom. For '7' the index is
    // 6, so column 0 and row 2: on a 540 x 960 screen that is the point (90, 800).
    const int index = digit - '1';
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    return {(static_cast<float>(index % 3) + 0.5f) * w / 3,
            (static_cast<float>(index / 3) + 0.5f) * h / 3};
}

class HiddenCommandTest : public testing::Test {
protected:
    HiddenCommandTest() {
        // The screen size is static and outlives a test, so it is put back before any point is
        // computed from it.
        engine::Screen::Reset();
        // The world takes ownership of the source; script is a plain pointer to it, usable for as
        // long as the world keeps that source.
        script =
            static_cast<engine::ScriptedInputSource*>(world.System<engine::InputSystem>().SetSource(
                std::make_unique<engine::ScriptedInputSource>()));
    }

    // The object stays inactive until the password and the callback are set, so the component
    // first becomes active with its full configuration.
    HiddenCommand& Make(std::string password) {
        engine::SceneObject& object = world.CreateObject("HiddenCommand");
        object.SetActive(false);
        HiddenCommand& command = object.AddComponent<HiddenCommand>();
        command.SetPassword(std::move(password));
        command.SetOnMatch([this] { ++matches; });
        object.SetActive(true);
        return command;
    }

    // Only queues the touch; nothing happens until frames are run. The wait keeps two taps in a
    // row apart, so that they count as two presses.
    void Tap(Vec2 point, int pointerId = 0) { script->Tap(pointerId, point).Wait(1); }
    void TapDigits(std::string_view digits) {
        for (char digit : digits) Tap(RegionCentre(digit));
    }
    void RunScript() {
        // The limit of 1000 frames ends the loop even if the script does not become idle. The
        // frame after it runs in any case, giving the component one more pass after the script's
        // last step.
        for (int i = 0; i < 1000 && !script->idle(); ++i) world.RunFrame(1.f / 60.f);
        world.RunFrame(1.f / 60.f);
    }

    engine::World world;
    engine::ScriptedInputSource* script = nullptr;
    int matches = 0;
};

struct PatternCase {
    const char* name;
    const char* password;
    const char* taps;
    int matches;
    // Lets GoogleTest print the case by its name instead of dumping the bytes of the struct.
    friend std::ostream& operator<<(std::ostream& out, const PatternCase& c) {
        return out << c.name;
    }
};

class HiddenCommandPattern : public HiddenCommandTest,
                             public testing::WithParamInterface<PatternCase> {};

// The component keeps as many of the latest digits as the pattern has and compares them after each
// new one, so older digits drop out by themselves.
TEST_P(HiddenCommandPattern, MatchesWhenTheLastPressesSpellThePattern) {
    const PatternCase& c = GetParam();
    Make(c.password);
    TapDigits(c.taps);
    RunScript();
    EXPECT_EQ(matches, c.matches) << "taps " << c.taps;
}

// For 13597 the last four digits are 3597, so there is no match, while 135971397 ends in 1397 and
// has one. For 121212 the word reads 1212 after the fourth tap, 2121 after the fifth and 1212
// again after the sixth: two matches, because a match does not clear the word.
INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenCommandPattern,
    testing::Values(PatternCase{"Exact", "1397", "1397", 1},
                    PatternCase{"InterruptedMustStartAgain", "1397", "13597", 0},
                    PatternCase{"InterruptedThenWhole", "1397", "135971397", 1},
                    PatternCase{"ExtraPressesBefore", "1397", "55581397", 1},
                    PatternCase{"RepeatingPatternMatchesAgain", "1212", "121212", 2},
                    PatternCase{"EveryRegion", "123456789", "123456789", 1},
                    PatternCase{"EmptyPatternIsInert", "", "123456789987654321111111111", 0}),
    [](const testing::TestParamInfo<PatternCase>& row) { return std::string(row.param.name); });

TEST_F(HiddenCommandTest, MatchIsRaisedOnTheLastPressOfThePattern) {
    HiddenCommand& command = Make("1397");
    // The word starts as one blank for each digit of the pattern, and new digits push in from the
    // right.
    EXPECT_EQ(command.word(), "    ");
    TapDigits("139");
    RunScript();
    EXPECT_EQ(command.word(), " 139");
    EXPECT_EQ(matches, 0);
    // No release is queued, so a match seen after this frame can only come from the press.
    script->Press(0, RegionCentre('7'));
    world.RunFrame(1.f / 60.f);
    EXPECT_EQ(matches, 1) << "on the press, not on its release";
    EXPECT_EQ(command.word(), "1397") << "the word is not cleared by a match";
}

// The screen counts as half open: x from 0 up to but not including the width, and y likewise. At
// 540 pixels wide, x = 540 gives no digit while x = 539 still falls in the right column.
TEST_F(HiddenCommandTest, PressOnTheRightOrTopEdgeIsNotCounted) {
    HiddenCommand& command = Make("33");
    const auto w = static_cast<float>(engine::Screen::width());
    const auto h = static_cast<float>(engine::Screen::height());
    script->Press(0, {w, 10});
    world.RunFrame(1.f / 60.f);
    // The press is tracked even without a digit, so it has to be released before the next tap can
    // count as a new one.
    EXPECT_TRUE(command.down()) << "counted as a press, but without a digit";
    EXPECT_EQ(command.word(), "  ");
    script->Release(0).Wait(1);
    Tap({10, h});
    Tap({-1, 10});
    RunScript();
    EXPECT_EQ(command.word(), "  ");
    Tap({w - 1, 10});
    RunScript();
    EXPECT_EQ(command.word(), " 3") << "the last pixel column is still the right column";
}

TEST_F(HiddenCommandTest, HeldPressAndSimultaneousPressesAddOneDigit) {
    // Chosen for its four places; no case here enters enough digits to match.
    HiddenCommand& command = Make("1111");
    // The finger stays down for 30 frames, yet the digit is added once, when the press begins.
    script->Press(0, RegionCentre('1')).Wait(30).Release(0).Wait(1);
    RunScript();
    EXPECT_EQ(command.word(), "   1");

    script->Press(0, RegionCentre('1'))
        .Press(1, RegionCentre('9'))
        .Wait(5)
        .Release(0)
        .Release(1)
        .Wait(1);
    RunScript();
    // The word still holds the 1 from the first hold. Only one of the two new presses is added,
    // and it is the 1, not the 9.
    EXPECT_EQ(command.word(), "  11") << "two fingers at once count as one press";
}

// One pointer script and the word it must leave. The script is a function because the cases mix
// several pointers, which a string of digits cannot express.
struct HoldCase {
    const char* name;
    std::function<void(engine::ScriptedInputSource&)> play;
    const char* word;
};

class HiddenCommandHold : public HiddenCommandTest, public testing::WithParamInterface<HoldCase> {};

// A digit is added when the state goes from nothing pressed to something pressed. Hovering,
// moving, or pressing with a second pointer during a hold must not look like a new start.
TEST_P(HiddenCommandHold, AHoldAddsOneDigitWhateverOtherPointersDo) {
    const HoldCase& c = GetParam();
    HiddenCommand& command = Make("1111");
    c.play(*script);
    RunScript();
    EXPECT_EQ(command.word(), c.word);
    // A pointer that was still counted as held would leave the unlock down and swallow the next
    // press.
    EXPECT_FALSE(command.down()) << "every press was released";
}

constexpr int kMouse = engine::kMousePointerId;

INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenCommandHold,
    testing::Values(
        HoldCase{"FingerHeldWhileTheMouseHovers",
                 [](engine::ScriptedInputSource& s) {
                     // The mouse is over region 5 without being pressed, so it must neither add a
                     // digit nor end the finger's hold.
                     s.MoveTo(kMouse, RegionCentre('5'))
                         .Wait(1)
                         .Press(0, RegionCentre('1'))
                         .Wait(6)
                         .Release(0)
                         .Wait(1);
                 },
                 "   1"},
        HoldCase{"FingerHeldWhileTheMouseMovesAbout",
                 [](engine::ScriptedInputSource& s) {
                     s.MoveTo(kMouse, RegionCentre('5')).Press(0, RegionCentre('1'));
                     s.MoveTo(kMouse, RegionCentre('9'), 6).Wait(6).Release(0).Wait(1);
                 },
                 "   1"},
        HoldCase{"MouseHeldWhileAFingerTapsTwice",
                 [](engine::ScriptedInputSource& s) {
                     // Both finger taps begin and end while the mouse button is down, so neither 9
                     // is added.
                     s.Press(kMouse, RegionCentre('1')).Wait(1).Tap(0, RegionCentre('9')).Wait(1);
                     s.Tap(0, RegionCentre('9')).Wait(1).Release(kMouse).Wait(1);
                 },
                 "   1"},
        HoldCase{"TheFirstFingerLiftsWhileTheSecondStillHolds",
                 [](engine::ScriptedInputSource& s) {
                     // When the first finger lifts, the second still holds. The hold goes on, and
                     // the 9 must not be added late.
                     s.Press(0, RegionCentre('1'))
                         .Wait(1)
                         .Press(1, RegionCentre('9'))
                         .Wait(1)
                         .Release(0)
                         .Wait(4);
                     s.Release(1).Wait(1);
                 },
                 "   1"},
        HoldCase{"TwoHoldsOneAfterTheOtherWithTheMouseAround",
                 [](engine::ScriptedInputSource& s) {
                     // The counterpart to the cases above: with every press released in between,
                     // the second hold does add its own digit, whether or not the mouse hovers.
                     s.MoveTo(kMouse, RegionCentre('5'))
                         .Press(0, RegionCentre('1'))
                         .Wait(5)
                         .Release(0)
                         .Wait(2);
                     s.Press(0, RegionCentre('1')).Wait(5).Release(0).Wait(1);
                 },
                 "  11"}),
    [](const testing::TestParamInfo<HoldCase>& row) { return std::string(row.param.name); });

// Reports a hit on the object under the whole screen, as a UI raycaster would for a button.
class ScreenButtonRaycaster final : public engine::Raycaster {
public:
    ENGINE_COMPONENT(ScreenButtonRaycaster)
    void Raycast(const engine::PointerEventData&,
                 std::vector<engine::RaycastResult>& results) override {
        // The hit ignores the pointer's position, so this object is found wherever the press
        // lands.
        engine::RaycastResult hit;
        hit.object = engine::Handle<engine::SceneObject>(&sceneObject());
        results.push_back(hit);
    }
};
using testing_support::PressCounter;

TEST_F(HiddenCommandTest, ReportsNoHitSoAButtonBelowStillGetsThePress) {
    HiddenCommand& command = Make("5");
    engine::SceneObject& button = world.CreateObject("Button");
    button.AddComponent<ScreenButtonRaycaster>();
    PressCounter& counter = button.AddComponent<PressCounter>();
    script->Press(0, RegionCentre('5'));
    world.RunFrame(1.f / 60.f);
    // One press must reach both: the unlock counts the digit and the button still gets its press.
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(counter.presses, 1);

    std::vector<engine::RaycastResult> results;
    // Pointer 0 can be looked up here because its press has not been released. The unlock takes
    // part in raycasting but must leave the list empty, or it would cover what lies below it.
    command.Raycast(*world.System<engine::PointerSystem>().FindPointer(0), results);
    EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace Harlune
