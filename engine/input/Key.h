#pragma once
// Keyboard keys. The values are stable (they are what data files save): letters and digits are
// their upper-case ASCII codes, the rest fixed numbers below kKeyCount.
#include <cstdint>

namespace engine {

enum class Key : std::int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Digit0 = '0', Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    LeftArrow = 128, RightArrow, UpArrow, DownArrow,
    LeftShift = 136, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1 = 150, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// One past the largest key value: per-key state fits an array of this size.
inline constexpr int kKeyCount = 162;

}  // namespace engine
