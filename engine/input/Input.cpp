/*
 * Answers static input queries by forwarding them to the current world's InputSystem. Key, text
 * and primary pointer queries pass straight through, while the touch queries filter the system's
 * pointer list down to touches on each call. No state is kept here, so an index from touchCount
 * holds only while that list is unchanged.
 */
#include "engine/input/Input.h"

#include "engine/core/Errors.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"

namespace engine {

namespace {
InputSystem& System() {
    return World::Current().System<InputSystem>();
}

// The order of the tests matters: a touch that went down and up within one frame reports Began,
// and a touch that moved as it ended reports Ended.
TouchPhase PhaseOf(const PointerState& p) noexcept {
    if (p.wentDown) return TouchPhase::Began;
    if (p.wentUp) return TouchPhase::Ended;
    return p.delta == Vec2{0, 0} ? TouchPhase::Stationary : TouchPhase::Moved;
}
}  // namespace

Vec2 Input::pointerPosition() {
    return System().primaryPosition();
}
bool Input::PointerDown() {
    return System().primaryDown();
}
bool Input::PointerHeld() {
    return System().primaryHeld();
}
bool Input::PointerUp() {
    return System().primaryUp();
}

int Input::touchCount() {
    int count = 0;
    for (const PointerState& p : System().pointers()) count += p.kind == PointerKind::Touch;
    return count;
}

Touch Input::GetTouch(int index) {
    CheckIndex(index, touchCount(), "Input::GetTouch");
    int at = 0;
    for (const PointerState& p : System().pointers()) {
        if (p.kind != PointerKind::Touch) continue;
        // The counter advances on touches only, so with the pointers mouse, A, B index 1 is B.
        if (at++ == index) return {p.id, p.position, p.delta, PhaseOf(p)};
    }
    return {};  // not reached: the index was checked
}

bool Input::FourCornersTouched() {
    // Touches that ended this frame still count. With exactly four touches each marking at most
    // one zone, success needs one in every corner.
    if (touchCount() != 4) return false;
    const int width = Screen::width();
    const int height = Screen::height();
    // The division is done on integers to round down. At 1080 by 1920 the zones are 270 by 480, so
    // the upper left one is x <= 270 and y >= 1440.
    const auto qw = static_cast<float>(width / 4);
    const auto qh = static_cast<float>(height / 4);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    bool upperLeft = false, upperRight = false, lowerLeft = false, lowerRight = false;
    for (const PointerState& p : System().pointers()) {
        if (p.kind != PointerKind::Touch) continue;
        const Vec2 at = p.position;
        if (at.x <= qw && at.y >= h - qh) {
            upperLeft = true;
        } else if (at.x >= w - qw && at.y >= h - qh) {
            upperRight = true;
        } else if (at.x <= qw && at.y <= qh) {
            lowerLeft = true;
        } else if (at.x >= w - qw && at.y <= qh) {
            lowerRight = true;
        }
    }
    return upperLeft && upperRight && lowerLeft && lowerRight;
}

bool Input::KeyDown(Key key) {
    return System().KeyDown(key);
}
bool Input::KeyHeld(Key key) {
    return System().KeyHeld(key);
}
bool Input::KeyUp(Key key) {
    return System().KeyUp(key);
}
std::string_view Input::typedText() {
    return System().typedText();
}

}  // namespace engine
