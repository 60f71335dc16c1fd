#pragma once
// Utils: pointer values in screen-normalised units. Each divides x by the current screen width
// and y by the current screen height, separately, reading the screen size at each call, so
// (1, 1) is the upper-right corner whatever the screen's shape.
#include <concepts>

#include "engine/core/Math.h"
#include "engine/input/Screen.h"

namespace Olvarn::Utils {

// A pointer event record, or anything that reads like one.
template <class T>
concept PointerRecord = requires(const T& record) {
    { record.position() } -> std::convertible_to<engine::Vec2>;
    { record.pressPosition() } -> std::convertible_to<engine::Vec2>;
    { record.delta() } -> std::convertible_to<engine::Vec2>;
};

[[nodiscard]] inline engine::Vec2 DivideByScreen(engine::Vec2 pixels) noexcept {
    return {pixels.x / static_cast<float>(engine::Screen::width()),
            pixels.y / static_cast<float>(engine::Screen::height())};
}

[[nodiscard]] engine::Vec2 CalcNormalizedPosition(const PointerRecord auto& record) {
    return DivideByScreen(record.position());
}
[[nodiscard]] engine::Vec2 CalcPressNormalizedPosition(const PointerRecord auto& record) {
    return DivideByScreen(record.pressPosition());
}
// How far the pointer is from where its press began, with z = 0.
[[nodiscard]] engine::Vec3 CalcNormalizedMovement(const PointerRecord auto& record) {
    return {DivideByScreen(record.position() - record.pressPosition()), 0.f};
}
[[nodiscard]] engine::Vec2 CalcDeltaNormalized(const PointerRecord auto& record) {
    return DivideByScreen(record.delta());
}

}  // namespace Olvarn::Utils
