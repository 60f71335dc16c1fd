#pragma once
// Polled input of the current world's frame (see InputSystem for the rules): the primary
// pointer, the touches and the keyboard. InvalidOperationError when there is no current world.
#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {

enum class TouchPhase : std::uint8_t {
    Began,       // went down this frame
    Moved,       // down, and moved this frame
    Stationary,  // down, and did not move
    Ended,       // went up this frame (listed this one frame more)
};

struct Touch {
    int pointerId = 0;
    Vec2 position{0, 0};  // screen pixels from the lower left, y up
    Vec2 delta{0, 0};     // moved since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // The primary pointer (the mouse, or the touches taken together): position in screen
    // pixels, which may lie outside the screen; its button went down / is held / went up.
    [[nodiscard]] static Vec2 pointerPosition();
    [[nodiscard]] static bool PointerDown();
    [[nodiscard]] static bool PointerHeld();
    [[nodiscard]] static bool PointerUp();

    // Touches down this frame or ended this frame, oldest first.
    [[nodiscard]] static int touchCount();
    // IndexOutOfRangeError outside [0, touchCount()).
    [[nodiscard]] static Touch GetTouch(int index);
    // Exactly four touches, one in each corner zone of the screen: zones a quarter of its width
    // by a quarter of its height (whole pixels, rounded down), edges included. Each touch marks
    // the first zone it lies in, in the order upper left, upper right, lower left, lower right,
    // so two touches in one zone leave another unmarked. The hidden debugging gestures use it.
    [[nodiscard]] static bool FourCornersTouched();

    [[nodiscard]] static bool KeyDown(Key key);
    [[nodiscard]] static bool KeyHeld(Key key);
    [[nodiscard]] static bool KeyUp(Key key);
    // The characters typed this frame, UTF-8 (valid until the next frame).
    [[nodiscard]] static std::string_view typedText();
};

}  // namespace engine
