// Feeds real SDL events (SDL's dummy video driver, no display) through the SDL input source.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/SdlInputSource.h"

using namespace engine;

namespace {

// Events are pushed into SDL's own queue, one world frame carries them through the source to
// InputSystem, and the tests read the result from the static Input. SDL is started once for the
// suite, while each test gets a new World and source on a 540 x 960 screen. Since both the queue
// and Screen outlive a test, the constructor empties the one and the destructor resets the other.
class SdlSource : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must come before SDL_Init, which picks its video driver from this variable.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    SdlSource() {
        Screen::SetSize(540, 960);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // The input system takes ownership of the source, so this pointer only borrows it and must
        // not be used once another source is set.
        source = static_cast<SdlInputSource*>(
            world.System<InputSystem>().SetSource(std::make_unique<SdlInputSource>()));
    }
    ~SdlSource() override { Screen::Reset(); }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    // SDL_Event is a union whose motion and button members are laid out differently, so the
    // coordinates must go into the member that fits the type. A window of 0 names no window.
    static void Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint32 window = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = window;
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = window;
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }
    // SDL gives finger positions as fractions of the window, 0 to 1 from the top left. The touch
    // device is fixed, so fingers differ only by their id.
    static void Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    static void KeyEvent(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        Push(e);
    }
    void Frame() { world.RunFrame(1.f / 60.f); }
    const InputSystem& input() { return world.System<InputSystem>(); }

    World world;
    SdlInputSource* source = nullptr;
};

TEST_F(SdlSource, TheMouseIsOnePointerWithYCountedFromTheBottom) {
    Mouse(SDL_MOUSEMOTION, 100, 60);
    Frame();
    ASSERT_NE(input().FindPointer(kMousePointerId), nullptr);
    // SDL counts y down from the top, Input counts it up from the bottom: 960 - 60 = 900.
    EXPECT_EQ(Input::pointerPosition(), Vec2(100, 900));
    EXPECT_FALSE(Input::PointerHeld());

    Mouse(SDL_MOUSEBUTTONDOWN, 110, 60);
    Frame();
    EXPECT_TRUE(Input::PointerDown());
    Mouse(SDL_MOUSEBUTTONUP, 120, 70);
    Frame();
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_EQ(Input::pointerPosition(), Vec2(120, 890));
    // Mouse events SDL makes up from touches do not count twice.
    Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID);
    Frame();
    EXPECT_FALSE(Input::PointerHeld());
}

TEST_F(SdlSource, EachFingerIsItsOwnPointerWithTheSmallestFreeId) {
    Finger(SDL_FINGERDOWN, 1001, 0.5f, 0.25f);
    Finger(SDL_FINGERDOWN, 1002, 0.1f, 0.9f);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).pointerId, 0);
    // 0.5 * 540 = 270 across; 0.25 * 960 = 240 from the top is 720 from the bottom.
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(270, 720));
    EXPECT_EQ(Input::GetTouch(1).pointerId, 1);

    Finger(SDL_FINGERUP, 1001, 0.5f, 0.25f);
    Finger(SDL_FINGERMOTION, 1002, 0.2f, 0.9f);
    // The lift gets a frame of its own, so id 0 is free again before the third finger lands.
    Frame();
    Finger(SDL_FINGERDOWN, 1003, 0.7f, 0.5f);  // takes the id the first finger freed
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // Touches are listed in the order they began, not by id: the finger still down keeps id 1 and
    // comes first, and the new one follows with id 0.
    EXPECT_EQ(Input::GetTouch(0).pointerId, 1);
    EXPECT_NEAR(Input::GetTouch(0).position.x, 108, 1e-3f);
    EXPECT_EQ(Input::GetTouch(1).pointerId, 0);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
}

TEST_F(SdlSource, KeysIgnoreRepeatsAndUnknownKeys) {
    KeyEvent(SDL_KEYDOWN, SDLK_g);
    KeyEvent(SDL_KEYDOWN, SDLK_F5);
    KeyEvent(SDL_KEYDOWN, SDLK_CAPSLOCK);
    Frame();
    EXPECT_TRUE(Input::KeyDown(Key::G));
    EXPECT_TRUE(Input::KeyDown(Key::F5));
    // A repeat is a key-down event too; it must leave the key held without reporting a second
    // press.
    KeyEvent(SDL_KEYDOWN, SDLK_g, 1);
    Frame();
    EXPECT_TRUE(Input::KeyHeld(Key::G));
    EXPECT_FALSE(Input::KeyDown(Key::G));
    KeyEvent(SDL_KEYUP, SDLK_g);
    Frame();
    EXPECT_TRUE(Input::KeyUp(Key::G));
}

TEST_F(SdlSource, TypedTextIsReadAsItsCharacters) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL carries typed text as UTF-8 in a fixed array inside the event; snprintf keeps within it
    // and ends it with a null. The first character here takes two bytes, so reading byte by byte
    // would split it.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "é!");
    Push(e);
    Frame();
    EXPECT_EQ(Input::typedText(), "é!");
}

TEST_F(SdlSource, AResizeSetsTheScreenAQuitIsReportedAndListenersSeeEveryEvent) {
    int seen = 0;
    source->SetRawEventListener([&](const void*) { ++seen; });
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 720;
    resize.window.data2 = 1280;
    Push(resize);
    Frame();
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    EXPECT_FALSE(source->quitRequested());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Frame();
    EXPECT_TRUE(source->quitRequested());
    // One resize and one quit: the listener is called for events the source handles itself as
    // well.
    EXPECT_EQ(seen, 2);
}

TEST_F(SdlSource, TheMouseKeepsBeingFollowedAfterItLeavesTheWindow) {
    SDL_Window* window = SDL_CreateWindow("input test", 100, 50, 540, 960, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    // The position the pointer should have after leaving: the desktop position less the window's
    // corner, with y flipped. Window and screen are both 540 x 960, so nothing is scaled.
    const Vec2 expected{static_cast<float>(globalX - windowX),
                        static_cast<float>(960 - (globalY - windowY))};

    ASSERT_NE(expected, Vec2(10, 950)) << "the check below must tell outside from inside";

    Mouse(SDL_MOUSEMOTION, 10, 10);
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    leave.window.windowID = SDL_GetWindowID(window);
    Push(leave);
    // No motion follows the leave event, so the new position can only come from the source asking
    // for the desktop mouse state.
    Frame();
    EXPECT_EQ(Input::pointerPosition(), expected);

    SDL_Event enter = leave;
    enter.window.event = SDL_WINDOWEVENT_ENTER;
    Push(enter);
    Mouse(SDL_MOUSEMOTION, 20, 30);
    Frame();
    // Once the pointer is back inside, motion events count again: 960 - 30 = 930.
    EXPECT_EQ(Input::pointerPosition(), Vec2(20, 930));
    SDL_DestroyWindow(window);
}

TEST_F(SdlSource, MousePositionsAreScaledFromWindowCoordinatesToScreenPixels) {
    // A high-density display: the window is 270 x 480 in window coordinates, 540 x 960 pixels.
    SDL_Window* window = SDL_CreateWindow("input test", 0, 0, 270, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The event names its window so that the source can compare that window's size with the
    // screen's. The factor is 540 / 270 = 2, which gives x = 10 * 2 = 20 and y = 960 - 30 * 2 =
    // 900.
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 30, 0, SDL_GetWindowID(window));
    Frame();
    EXPECT_EQ(Input::pointerPosition(), Vec2(20, 900));
    SDL_DestroyWindow(window);
}

}  // namespace
