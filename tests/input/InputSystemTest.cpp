/*
 * Plays scripted pointer, key and text input into a world and checks what polling reads after each
 * frame. A test queues steps on the script and runs frames; each frame plays the steps that are
 * due, and the test then reads the static Input functions or the pointer records of InputSystem.
 * Button and key states are gathered as strings with one letter per frame, so an expected value
 * reads as a timeline.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"

using namespace engine;

namespace {

class PolledInput : public testing::Test {
protected:
    PolledInput() {
        // Ownership goes to InputSystem through the unique_ptr; the fixture keeps a plain pointer
        // for queuing steps. The unchecked cast holds because the source installed here is a
        // ScriptedInputSource.
        script = static_cast<ScriptedInputSource*>(
            world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
    }
    void Frame() { world.RunFrame(1.f / 60.f); }
    // "D" down, "H" held, "U" up, "-" none: the primary pointer's state this frame.
    static std::string Primary() {
        // Down and up are edges of a single frame, held is a level. A pointer must be held on the
        // frame it goes down and not held on the frame it goes up; a contradiction gives "?",
        // which matches no expected string.
        if (Input::PointerDown()) return Input::PointerHeld() ? "D" : "?";
        if (Input::PointerUp()) return Input::PointerHeld() ? "?" : "U";
        return Input::PointerHeld() ? "H" : "-";
    }
    static std::string KeyState(Key key) {
        if (Input::KeyDown(key)) return Input::KeyHeld(key) ? "D" : "?";
        if (Input::KeyUp(key)) return Input::KeyHeld(key) ? "?" : "U";
        return Input::KeyHeld(key) ? "H" : "-";
    }

    World world;
    ScriptedInputSource* script = nullptr;
};

TEST_F(PolledInput, PrimaryButtonGoesDownIsHeldAndGoesUpOnceEach) {
    // The press plays in frame 1 and Wait(3) puts the release in frame 4, hence D, H, H, U. The
    // move in frame 5 changes the position but not the state.
    script->Press(kMousePointerId, {10, 20})
        .Wait(3)
        .Release(kMousePointerId)
        .Wait(1)
        .MoveTo(kMousePointerId, {30, 40});
    std::string states;
    for (int i = 0; i < 7; ++i) {
        Frame();
        states += Primary();
    }
    EXPECT_EQ(states, "DHHU---");
    EXPECT_EQ(Input::pointerPosition(), Vec2(30, 40));
}

TEST_F(PolledInput, ATapWithinOneFrameIsStillSeenHeldForAFrame) {
    // All four steps are queued without a wait, yet a down and an up of one pointer may not share
    // a frame. Each edge takes its own frame, so neither tap is lost to a reader that polls once
    // per frame.
    script->Press(kMousePointerId, {5, 5})
        .Release(kMousePointerId)
        .Press(kMousePointerId, {6, 6})
        .Release(kMousePointerId);
    std::string states;
    for (int i = 0; i < 5; ++i) {
        Frame();
        states += Primary();
    }
    EXPECT_EQ(states, "DUDU-");
}

TEST_F(PolledInput, KeysGoDownAreHeldAndGoUpPerFrame) {
    // G goes down in frame 1 and up in frame 3. C goes down in that same frame 3, as different
    // keys do not wait for each other, but its own release is put off to frame 4.
    script->KeyDown(Key::G).Wait(2).KeyUp(Key::G).KeyDown(Key::C).KeyUp(Key::C);
    std::string g, c;
    for (int i = 0; i < 5; ++i) {
        Frame();
        g += KeyState(Key::G);
        c += KeyState(Key::C);
    }
    EXPECT_EQ(g, "DHU--");
    EXPECT_EQ(c, "--DU-");
    EXPECT_FALSE(Input::KeyHeld(Key::None));
}

// What the platform reports typed, and the characters the frame reads.
struct TypedCase {
    const char* name;
    std::string reported;
    std::string read;
};

class TypedText : public PolledInput, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedText, IsReadAsTheFramesCharactersThenGone) {
    script->Type(GetParam().reported);
    Frame();
    EXPECT_EQ(Input::typedText(), GetParam().read);
    Frame();
    EXPECT_EQ(Input::typedText(), "");
}

// Valid UTF-8 passes unchanged, and each byte outside a valid sequence becomes one U+FFFD: two for
// the cut-off character, three for the encoded surrogate. The stray byte's literal is split
// because a hex escape swallows the hex digits after it, so the "b" would become part of the
// escape.
INSTANTIATE_TEST_SUITE_P(Cases, TypedText,
                         testing::Values(TypedCase{"Ascii", "Over the bridge", "Over the bridge"},
                                         TypedCase{"Multibyte", "橋 é 🌉", "橋 é 🌉"},
                                         TypedCase{"StrayContinuation",
                                                   "a\x80"
                                                   "b",
                                                   "a\uFFFDb"},
                                         TypedCase{"CutShort", "a\xE6\xA9", "a\uFFFD\uFFFD"},
                                         TypedCase{"Overlong", "\xC0\xAF", "\uFFFD\uFFFD"},
                                         TypedCase{"Surrogate", "\xED\xA0\x80",
                                                   "\uFFFD\uFFFD\uFFFD"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PolledInput, TouchesAreListedOldestFirstWithTheirPhasesAndEndOneFrameLater) {
    // Pointer 3 lands a frame before pointer 0, so it is listed first despite its higher id. Once
    // its Ended frame has passed, pointer 0 moves up to index 0.
    script->Press(3, {100, 100})
        .Wait(1)
        .Press(0, {200, 200})
        .MoveTo(3, {110, 100})
        .Wait(1)
        .Release(3);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).pointerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).delta, Vec2(10, 0));
    EXPECT_EQ(Input::GetTouch(1).pointerId, 0);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).pointerId, 0);
    EXPECT_THROW((void)Input::GetTouch(1), IndexOutOfRangeError);
}

TEST_F(PolledInput, WithoutAMouseTheTouchesActAsThePrimaryPointer) {
    // Finger 1 lands, finger 2 lands, finger 1 lifts, finger 2 lifts.
    script->Press(1, {10, 10})
        .Wait(1)
        .Press(2, {50, 50})
        .Wait(1)
        .Release(1)
        .Wait(1)
        .MoveTo(2, {60, 60})
        .Wait(1)
        .Release(2);
    std::string states;
    std::vector<Vec2> positions;
    for (int i = 0; i < 6; ++i) {
        Frame();
        states += Primary();
        positions.push_back(Input::pointerPosition());
    }
    // The state spans both fingers: no new D when the second lands, no U when the first lifts, and
    // U in frame 5 when none is left.
    EXPECT_EQ(states, "DHHHU-");
    EXPECT_EQ(positions[1], Vec2(10, 10));  // the oldest touch
    EXPECT_EQ(positions[3], Vec2(60, 60));  // finger 2 is the oldest now
    EXPECT_EQ(positions[5], Vec2(60, 60));  // kept after the last touch ended
}

TEST_F(PolledInput, ReplacingTheSourceReleasesWhatTheOldOneHeld) {
    script->Press(2, {10, 10}).KeyDown(Key::Space);
    Frame();
    // The new source has no steps, so the Ended touch and the key release in the next frame come
    // from the swap itself. From here on, script still points to the first source and is not used.
    world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>());
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::KeyUp(Key::Space));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(PolledInput, StrayEventsChangeNothing) {
    script->Release(4).MoveTo(5, {1, 1}).KeyUp(Key::A);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Primary(), "-");
    EXPECT_EQ(KeyState(Key::A), "-");
}

TEST(ScriptedInputSource, ADragGlidesToItsPointAndReleasesThereBeforeTheNextStep) {
    World world;
    auto* script = static_cast<ScriptedInputSource*>(
        world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
    // The press is in the first frame at x = 0 and four steps of 10 follow. The release shares the
    // frame that reaches 40, and the tap's press lands in that frame too.
    script->Drag(0, {0, 0}, {40, 0}, 4).Tap(1, {5, 5});
    std::vector<float> xs;
    for (int i = 0; i < 5; ++i) {
        world.RunFrame(1.f / 60.f);
        const PointerState* p = world.System<InputSystem>().FindPointer(0);
        ASSERT_NE(p, nullptr);
        xs.push_back(p->position.x);
        EXPECT_EQ(p->wentUp, i == 4) << "frame " << i;
        // The tap waits for the drag's release.
        EXPECT_EQ(world.System<InputSystem>().FindPointer(1) != nullptr, i == 4) << "frame " << i;
    }
    EXPECT_EQ(xs, (std::vector<float>{0, 10, 20, 30, 40}));
    EXPECT_TRUE(world.System<InputSystem>().FindPointer(1)->wentDown);
    world.RunFrame(1.f / 60.f);
    EXPECT_TRUE(world.System<InputSystem>().FindPointer(1)->wentUp);
    EXPECT_TRUE(script->idle());
}

TEST(ScriptedInputSource, ACallRunsWhenTheTimelineGetsThereAndCanAddSteps) {
    World world;
    auto* script = static_cast<ScriptedInputSource*>(
        world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
    std::int64_t calledAt = 0;
    // Wait(2) makes the call due in the third frame. The lambda holds references to calledAt and
    // world, so both must outlive the frames that can run it.
    script->Wait(2).Call([&](ScriptedInputSource& s) {
        calledAt = world.time().frameCount;
        s.Tap(7, {1, 2});
    });
    for (int i = 0; i < 3; ++i) world.RunFrame(1.f / 60.f);
    EXPECT_EQ(calledAt, 3);
    const PointerState* tap = world.System<InputSystem>().FindPointer(7);
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(tap->wentDown) << "a step added by a call runs in the same frame";
    EXPECT_FALSE(script->idle());
}

}  // namespace
