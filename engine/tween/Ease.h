#pragma once
// Easing curves: how a tween's linear progress t in [0, 1] maps to the fraction of the way from
// its start value to its end value.
#include <cstdint>

namespace engine {

enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,  // overshoot below 0 or above 1
    InElastic,
    OutElastic,
    InOutElastic,  // overshoot below 0 or above 1
    InBounce,
    OutBounce,
    InOutBounce,
    Count
};

// The easing of a tween that sets none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction at progress `t`. `t` is clamped to [0, 1]; every curve gives exactly 0 at 0
// and exactly 1 at 1. An unknown value is treated as Linear.
[[nodiscard]] float EaseValue(Ease ease, float t) noexcept;

// "OutBounce" and so on; "?" for a value outside the enumeration.
[[nodiscard]] const char* EaseName(Ease ease) noexcept;

}  // namespace engine
