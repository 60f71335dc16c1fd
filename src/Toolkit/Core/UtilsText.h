#pragma once
// The toolkit's text, colour and small tween helpers: snake case, item lists, rich-text tags,
// colours as hexadecimal, transparency of UI graphics, sprites and materials, material colour,
// direction and point-set tweens, emptying tween variables, a horizontal gauge bar, placing an
// element over a world position, and telling development builds apart.
//
// The tweens run from the current value to the end value over `duration` seconds and are handed
// back unconfigured (default ease) for the caller to set up. Nothing here logs.
#include <memory>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/render/Fwd.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Fwd.h"

namespace Olvarn::Utils {

// ---- Text ----

// Each lower-case letter followed by an upper-case one gets a "_" between them, then everything
// is lower-cased: playerName -> player_name, aBcD -> a_bc_d, ABCWord -> abcword.
[[nodiscard]] std::string ToSnakeCase(std::string_view text);
// <sprite name="NAME">, the tag a text label draws a sprite of its sprite bundle for.
[[nodiscard]] std::string ToRichTextSpriteName(std::string_view spriteName);
// <color=#RRGGBB>text</color>
[[nodiscard]] std::string WrapColorTag(std::string_view text, engine::Color color);
// <size=N>text</size>
[[nodiscard]] std::string WrapSizeTag(std::string_view text, int size);

namespace detail {
template <class T>
void AppendText(std::string& out, const T& item) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out += std::string_view(item);
    } else {
        std::ostringstream stream;
        stream << item;
        out += stream.str();
    }
}
}  // namespace detail

// The items' texts joined by ", " ("" for none).
template <std::ranges::input_range R>
[[nodiscard]] std::string ToStringByItem(R&& items) {
    std::string out;
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ", ";
        first = false;
        detail::AppendText(out, item);
    }
    return out;
}
// Each item's text followed by "\n".
template <std::ranges::input_range R>
[[nodiscard]] std::string ToArrayStr(R&& items) {
    std::string out;
    for (const auto& item : items) {
        detail::AppendText(out, item);
        out += '\n';
    }
    return out;
}
// The names from the root down to the transform's own object, joined by "/".
[[nodiscard]] std::string GetNameWithHierarchy(const engine::Transform& transform);

// ---- Colours ----

// RRGGBB (and AA with `withAlpha`) in upper-case hexadecimal.
[[nodiscard]] std::string ColorToHex(engine::Color32 color, bool withAlpha);
// The same after each channel is clamped to [0, 1], scaled by 255 and rounded half to even.
[[nodiscard]] std::string ColorToHex(engine::Color color, bool withAlpha);
// Random red, green and blue in [0, 1] (drawn in that order), alpha 1.
[[nodiscard]] engine::Color GetRandomColor() noexcept;
[[nodiscard]] constexpr engine::Color SetAlpha(engine::Color color, float alpha) noexcept {
    return {color.r, color.g, color.b, alpha};
}
void SetAlpha(engine::Graphic& graphic, float alpha);
void SetAlpha(engine::SpriteRenderer& renderer, float alpha);
// The alpha of the material's main colour.
void SetAlpha(engine::Material& material, float alpha);
// The material's "emissionColor".
[[nodiscard]] engine::Color GetEmmisionColor(const engine::Material& material);
// Turns on the "EMISSION" keyword, then sets "emissionColor".
void SetEmmisionColor(engine::Material& material, engine::Color color);
[[nodiscard]] engine::Color GetBaseColor(const engine::Material& material);
void SetBaseColor(engine::Material& material, engine::Color color);

// ---- Tweens ----

// Emission colour and base colour of a material; the tween keeps the material alive.
engine::Tween DOEmmison(std::shared_ptr<engine::Material> material, engine::Color color,
                        float duration);
engine::Tween DOBaseColor(std::shared_ptr<engine::Material> material, engine::Color color,
                          float duration);
// Turns the transform's forward axis from where it points to `forward`, along the normalised
// blend of the two directions (a blend through zero leaves the rotation as it is).
engine::Tween DOForward(engine::Transform& transform, engine::Vec3 forward, float duration);
// Scales the line's points (captured now) about `centre` by a factor going from 1 to `end`.
engine::Tween DOScale(engine::LineRenderer& line, engine::Vec3 centre, float end, float duration);
// The same on a list of points, written back into it; the list must outlive the tween.
engine::Tween DOScale(std::vector<engine::Vec3>& points, engine::Vec3 centre, float end,
                      float duration);
// Kills the held tween (without completing it) when it is playing; a paused one keeps running
// its course once played again. The variable is emptied in every case.
void Kill(engine::Tween& tween);
void Kill(engine::Sequence& sequence);
// Kills the held sequence when it is playing, then stores a new empty sequence and returns it.
engine::Sequence& KillAndNew(engine::Sequence& sequence);

// ---- User interface and build ----

// Sizes a bar in its parent's rectangle of width W: with left offset l, right offset r and
// pivot p (clamped to [0, 1]), width (W - (l + (r - l) * p) * 2) * normalizedX along its anchors.
void SimpleHorizontalGauge(engine::RectTransform& bar, float normalizedX);
// Puts the element over a world position: the main camera's screen point of it, in the space of
// the element's parent rectangle (an overlay canvas), as the local position (x, y, 0).
// NullReferenceError without a main camera or a parent rectangle.
void AttachOnCanvas(engine::Transform& transform, engine::Vec3 worldPosition);
// Whether the application identifier contains "dev" (exactly, case-sensitive).
[[nodiscard]] bool IsDevelopmentBuild();
// The same: the program runs as a built application.
[[nodiscard]] bool IsDevelopmentBuildOrEditor();

}  // namespace Olvarn::Utils
