/*
 * Turns SDL events into calls on the InputSystem, draining the whole event queue on each Poll. The
 * raw listener sees an event first, then pointer events are dropped if a pointer source is set,
 * and the rest are translated by type. Mouse and touch points are converted to Screen pixels
 * counted from the bottom, so a resize handled earlier in the queue already affects the points
 * after it. Once the queue is empty, either the pointer source is polled or, if the mouse has left
 * the window, its desktop position is followed.
 */
#include "engine/input/SdlInputSource.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"

namespace engine {

namespace {

// Relies on Key using the character codes of capital letters and digits, and on F1 to F12 being
// consecutive: SDLK_c is 2 past SDLK_a and becomes 'C'. Keys without a counterpart give Key::None,
// which Poll does not report.
Key KeyFromSdl(SDL_Keycode code) noexcept {
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>('A' + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>('0' + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    }
    switch (code) {
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        case SDLK_LALT:
            return Key::LeftAlt;
        case SDLK_RALT:
            return Key::RightAlt;
        default:
            return Key::None;
    }
}

// SDL gives mouse positions in window coordinates from the top, which on high-density
// displays are fewer than the screen's pixels; the engine counts pixels from the bottom.
Vec2 FromWindow(std::uint32_t windowId, int x, int y) noexcept {
    // The scale stays 1 if the window is gone or has no size, which also avoids a division by
    // zero. For a 400 x 300 window on an 800 x 600 screen, the point (100, 50) becomes (200, 600 -
    // 100) = (200, 500).
    Vec2 scale{1, 1};
    int width = 0, height = 0;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId))
        SDL_GetWindowSize(window, &width, &height);
    if (width > 0 && height > 0) {
        scale = {static_cast<float>(Screen::width()) / static_cast<float>(width),
                 static_cast<float>(Screen::height()) / static_cast<float>(height)};
    }
    return {static_cast<float>(x) * scale.x,
            static_cast<float>(Screen::height()) - static_cast<float>(y) * scale.y};
}

bool IsPointerEvent(std::uint32_t type) noexcept {
    switch (type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return true;
        default:
            return false;
    }
}

// Finger positions are fractions of the window.
Vec2 FromTouch(float x, float y) noexcept {
    // SDL counts the fraction from the top, so y = 0.25 on a 960 pixel high screen gives 720.
    return {x * static_cast<float>(Screen::width()),
            (1.f - y) * static_cast<float>(Screen::height())};
}

}  // namespace

SdlInputSource::SdlInputSource() {
    _fingers.reserve(10);
}

SdlInputSource::~SdlInputSource() = default;

// Finds a finger by device and finger id together, since the finger id alone may not be unique
// across devices. Only a landing finger gets a new entry, with the lowest free id: if 0, 1 and 2
// are down and 1 lifts, the next to land gets 1. The mouse id can serve as "unknown" because
// assigned ids start at 0.
int SdlInputSource::PointerIdFor(std::int64_t device, std::int64_t finger, bool landing) {
    for (const Finger& f : _fingers) {
        if (f.device == device && f.finger == finger) return f.pointerId;
    }
    if (!landing) return kMousePointerId;  // a finger we never saw land
    int id = 0;
    while (std::any_of(_fingers.begin(), _fingers.end(),
                       [&](const Finger& f) { return f.pointerId == id; })) {
        ++id;
    }
    _fingers.push_back({device, finger, id});
    return id;
}

// Frees the id for the next finger that lands.
void SdlInputSource::Forget(int pointerId) {
    std::erase_if(_fingers, [&](const Finger& f) { return f.pointerId == pointerId; });
}

// Takes ownership and destroys the previous source, so a pointer returned by an earlier call must
// not be used after this. The returned pointer stays owned here.
InputSource* SdlInputSource::SetPointerSource(std::unique_ptr<InputSource> source) {
    _pointerSource = std::move(source);
    return _pointerSource.get();
}

void SdlInputSource::Poll(InputSystem& input) {
    // SDL is told only when the setting changes, not on every frame.
    if (Screen::systemPointerVisible() != _systemPointerShown) {
        _systemPointerShown = Screen::systemPointerVisible();
        SDL_ShowCursor(_systemPointerShown ? SDL_ENABLE : SDL_DISABLE);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The listener also gets events that are dropped below. The event lives on this stack
        // frame and is overwritten by the next one, so a listener must copy what it wants to keep.
        if (_rawListener) _rawListener(&event);
        if (_pointerSource && IsPointerEvent(event.type)) continue;
        switch (event.type) {
            case SDL_QUIT:
                // Only noted here; the queue is still drained, and the host reads the flag.
                _quitRequested = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                input.ReportAppEvent(AppEvent::WillEnterBackground);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                input.ReportAppEvent(AppEvent::DidEnterForeground);
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // The screen is the window's pixels, which high-density displays multiply.
                    int width = event.window.data1, height = event.window.data2;
                    if (SDL_Window* window = SDL_GetWindowFromID(event.window.windowID)) {
                        // Replaces the event's size, which is in window coordinates; that size
                        // remains the fallback if the window cannot be found.
                        SDL_GetWindowSizeInPixels(window, &width, &height);
                    }
                    // SetSize throws for a side below 1, so an empty size is skipped and the old
                    // one kept.
                    if (width > 0 && height > 0) Screen::SetSize(width, height);
                } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    input.ReportAppEvent(AppEvent::Minimised);
                } else if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
                    input.ReportAppEvent(AppEvent::Restored);
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !_pointerSource) {
                    // A script playing the game needs no focus (the player is elsewhere).
                    input.ReportAppEvent(AppEvent::FocusLost);
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    input.ReportAppEvent(AppEvent::FocusGained);
                } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                    // The id is kept rather than a window pointer, so a window destroyed meanwhile
                    // is simply not found later.
                    _mouseLeftWindow = event.window.windowID;
                } else if (event.window.event == SDL_WINDOWEVENT_ENTER) {
                    _mouseLeftWindow = 0;
                }
                break;
            case SDL_TEXTINPUT:
                input.QueueText(event.text.text);
                break;
            case SDL_MOUSEMOTION:
                // SDL marks mouse events it makes up from touches with this id; the finger events
                // already report them.
                if (event.motion.which == SDL_TOUCH_MOUSEID) break;
                input.QueuePointerMove(kMousePointerId, FromWindow(event.motion.windowID,
                                                                   event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (event.button.which == SDL_TOUCH_MOUSEID ||
                    event.button.button != SDL_BUTTON_LEFT)
                    break;
                const Vec2 at = FromWindow(event.button.windowID, event.button.x, event.button.y);
                if (event.type == SDL_MOUSEBUTTONDOWN) {
                    input.QueuePointerDown(kMousePointerId, at);
                } else {
                    input.QueuePointerUp(kMousePointerId, at);
                }
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const SDL_TouchFingerEvent& f = event.tfinger;
                // The reverse case: touch events made up from the mouse, which is already reported
                // as the mouse pointer.
                if (f.touchId == SDL_MOUSE_TOUCHID) break;
                const int id = PointerIdFor(f.touchId, f.fingerId, event.type == SDL_FINGERDOWN);
                // A motion or lift of a finger with no recorded landing is dropped; passing it on
                // would move or release the mouse pointer instead.
                if (id == kMousePointerId) break;
                const Vec2 at = FromTouch(f.x, f.y);
                if (event.type == SDL_FINGERDOWN) {
                    input.QueuePointerDown(id, at);
                } else if (event.type == SDL_FINGERMOTION) {
                    input.QueuePointerMove(id, at);
                } else {
                    input.QueuePointerUp(id, at);
                    // Without this the finger would hold its id for good, and later fingers would
                    // get ever higher ids.
                    Forget(id);
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (event.key.repeat) break;
                const Key key = KeyFromSdl(event.key.keysym.sym);
                if (key != Key::None) input.QueueKey(key, event.type == SDL_KEYDOWN);
                break;
            }
            default:
                break;
        }
    }
    // The two are exclusive, so the real mouse cannot disturb a scripted pointer.
    if (_pointerSource) {
        _pointerSource->Poll(input);
    } else if (_mouseLeftWindow) {
        FollowMouseOutside(input);
    }
}

// Window coordinates come from subtracting the window's desktop position, so they may be negative
// or beyond its size. With the window at (300, 200) and the mouse at (250, 260), the result is
// (-50, 60), left of the screen.
void SdlInputSource::FollowMouseOutside(InputSystem& input) {
    // SDL sends no motion outside the window (except while a button captures the mouse), so
    // ask where the mouse is on the desktop.
    SDL_Window* window = SDL_GetWindowFromID(_mouseLeftWindow);
    if (!window) return;
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    const int x = globalX - windowX;
    const int y = globalY - windowY;
    // Remembering the last point reported from here keeps a resting mouse from queuing the same
    // move every frame.
    if (x == _outsideX && y == _outsideY) return;
    _outsideX = x;
    _outsideY = y;
    input.QueuePointerMove(kMousePointerId, FromWindow(_mouseLeftWindow, x, y));
}

}  // namespace engine
