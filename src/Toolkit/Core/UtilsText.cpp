/*
 * Turns names and colours into text, reads and writes colours on graphics, sprites and materials,
 * and builds tweens on top of such reads and writes. Float colours go through one byte conversion
 * before they become hexadecimal digits, and the colour tag reuses that path. A tween is made from
 * a getter, a setter and an end value. Its lambdas hold a shared pointer, a handle or a plain
 * pointer to what they change, and that choice decides what must outlive the tween. Both
 * point-scaling tweens go through one template that works from a copy of the starting points.
 */
#include "src/Toolkit/Core/UtilsText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Olvarn::Utils {
namespace {

// Getter and setter share these names, so both address the same material property.
constexpr std::string_view kEmissionColor = "emissionColor";
constexpr std::string_view kEmissionKeyword = "EMISSION";
constexpr std::string_view kBaseColor = "baseColor";

// Only ASCII letters match, so the bytes of a multi-byte UTF-8 character never form a pair in
// ToSnakeCase.
bool IsLower(char c) noexcept {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) noexcept {
    return c >= 'A' && c <= 'Z';
}

// The clamp has to precede the cast, because converting a float outside the byte's range is
// undefined. NaN would pass through std::clamp unchanged, so it is replaced first. A channel of
// 0.5 becomes 127.5 and then 128.
std::uint8_t ToByte(float channel) noexcept {
    // NaN counts as 0; nearbyint rounds halves to even.
    const float clamped = std::isnan(channel) ? 0.f : std::clamp(channel, 0.f, 1.f);
    return static_cast<std::uint8_t>(std::nearbyint(clamped * 255.f));
}

}  // namespace

std::string ToSnakeCase(std::string_view text) {
    std::string out;
    // A pair adds one underscore and uses up two letters, so the result is at most half as long
    // again as the input and fits this reservation.
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // A matched pair is consumed whole, so matches do not overlap (aBcD -> a_bc_d).
        if (i + 1 < text.size() && IsLower(text[i]) && IsUpper(text[i + 1])) {
            out += '_';
            out += text[++i];
        }
    }
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which plain char can hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string ToRichTextSpriteName(std::string_view spriteName) {
    return "<sprite name=\"" + std::string(spriteName) + "\">";
}

// The colour's alpha is left out of the tag, so it has no effect on the text.
std::string WrapColorTag(std::string_view text, engine::Color color) {
    return "<color=#" + ColorToHex(color, false) + ">" + std::string(text) + "</color>";
}

std::string WrapSizeTag(std::string_view text, int size) {
    return "<size=" + std::to_string(size) + ">" + std::string(text) + "</size>";
}

// Walks up from the object and puts each parent's name in front: "c" becomes "b/c", then "a/b/c".
// An object without a parent gives just its own name.
std::string GetNameWithHierarchy(const engine::Transform& transform) {
    std::string path = transform.sceneObject().name();
    for (const engine::Transform* at = transform.parent(); at; at = at->parent()) {
        path = at->sceneObject().name() + "/" + path;
    }
    return path;
}

std::string ColorToHex(engine::Color32 color, bool withAlpha) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // The high four bits come first: 200 is 12 * 16 + 8 and gives "C8". Two digits are written
    // even for small values, so 5 gives "05".
    auto put = [&](std::uint8_t byte) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    };
    put(color.r);
    put(color.g);
    put(color.b);
    if (withAlpha) put(color.a);
    return hex;
}

// With withAlpha false, (1, 0.5, 0) gives "FF8000".
std::string ColorToHex(engine::Color color, bool withAlpha) {
    return ColorToHex(
        engine::Color32{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)},
        withAlpha);
}

// Takes three values from the shared generator, so a call also shifts what later draws of a seeded
// run return.
engine::Color GetRandomColor() noexcept {
    const float r = engine::Random::Value();
    const float g = engine::Random::Value();
    const float b = engine::Random::Value();
    return {r, g, b, 1};
}

// Reads the current colour and writes it back with only the alpha replaced, through the overload
// that works on a plain colour.
void SetAlpha(engine::Graphic& graphic, float alpha) {
    graphic.SetColor(SetAlpha(graphic.color(), alpha));
}
void SetAlpha(engine::SpriteRenderer& renderer, float alpha) {
    renderer.SetColor(SetAlpha(renderer.color(), alpha));
}
void SetAlpha(engine::Material& material, float alpha) {
    material.SetColor(SetAlpha(material.color(), alpha));
}

engine::Color GetEmmisionColor(const engine::Material& material) {
    return material.GetColor(kEmissionColor);
}
// DOEmmison calls this on each step, so the keyword is turned on again every time. It is not
// turned off here, even for a black colour.
void SetEmmisionColor(engine::Material& material, engine::Color color) {
    material.EnableKeyword(kEmissionKeyword);
    material.SetColor(kEmissionColor, color);
}
engine::Color GetBaseColor(const engine::Material& material) {
    return material.GetColor(kBaseColor);
}
void SetBaseColor(engine::Material& material, engine::Color color) {
    material.SetColor(kBaseColor, color);
}

// Both lambdas copy the shared pointer, which is what keeps the material alive; the target is only
// its address. The material must not be null, since it is dereferenced at once.
engine::Tween DOEmmison(std::shared_ptr<engine::Material> material, engine::Color color,
                        float duration) {
    engine::Material& target = *material;
    return engine::To([material] { return GetEmmisionColor(*material); },
                      [material](engine::Color c) { SetEmmisionColor(*material, c); }, color,
                      duration)
        .SetTarget(&target);
}

// Ownership works as in DOEmmison, but no keyword is touched.
engine::Tween DOBaseColor(std::shared_ptr<engine::Material> material, engine::Color color,
                          float duration) {
    engine::Material& target = *material;
    return engine::To([material] { return GetBaseColor(*material); },
                      [material](engine::Color c) { SetBaseColor(*material, c); }, color, duration)
        .SetTarget(&target);
}

engine::Tween DOForward(engine::Transform& transform, engine::Vec3 forward, float duration) {
    engine::Handle<engine::Transform> handle(&transform);
    return engine::To([handle] { return handle->forward(); },
                      [handle](engine::Vec3 blend) {
                          // A blend of two directions is shorter than either: halfway from (0, 0,
                          // 1) to (1, 0, 0) it is (0.5, 0, 0.5), about 0.707 long, so it is
                          // normalised. Opposite directions pass near zero, where the division
                          // would give unusable values, and that step is skipped.
                          const float length = glm::length(blend);
                          if (length > 0.00001f) handle->SetForward(blend / length);
                      },
                      forward, duration)
        .SetTarget(transform);
}

namespace {
// A factor from 1 to `end`, each step writing centre + (point - centre) * factor through `write`.
template <class Write>
engine::Tween ScalePoints(std::vector<engine::Vec3> captured, engine::Vec3 centre, float end,
                          float duration, Write write) {
    // Each step scales the starting points, not the current ones, or the factors would multiply
    // up. With the centre at 0 and a point at 2, factors 2 and then 3 write 4 and then 6, not 12.
    // Copies of the setter share this one list.
    auto points = std::make_shared<const std::vector<engine::Vec3>>(std::move(captured));
    float factor = 1;
    // The getter holds its own copy of the factor and so answers 1 whenever it is asked; progress
    // is kept by the tween.
    return engine::To([factor] { return factor; },
                      [points, centre, write](float f) mutable {
                          for (std::size_t i = 0; i < points->size(); ++i)
                              write(i, centre + ((*points)[i] - centre) * f);
                      },
                      end, duration);
}
}  // namespace

// Points are read once, at the call. Later edits to them are overwritten by the next step, and
// points added afterwards are not moved.
engine::Tween DOScale(engine::LineRenderer& line, engine::Vec3 centre, float end, float duration) {
    std::vector<engine::Vec3> captured;
    for (int i = 0; i < line.positionCount(); ++i) captured.push_back(line.GetPosition(i));
    engine::Handle<engine::LineRenderer> handle(&line);
    return ScalePoints(std::move(captured), centre, end, duration,
                       [handle](std::size_t i, engine::Vec3 p) {
                           handle->SetPosition(static_cast<int>(i), p);
                       })
        .SetTarget(line);
}

engine::Tween DOScale(std::vector<engine::Vec3>& points, engine::Vec3 centre, float end,
                      float duration) {
    // The pointer is to the vector itself, not its elements, so the list may reallocate while the
    // tween runs. If it shrinks below the captured count, at() throws std::out_of_range.
    std::vector<engine::Vec3>* list = &points;
    return ScalePoints(points, centre, end, duration,
                       [list](std::size_t i, engine::Vec3 p) { list->at(i) = p; })
        .SetTarget(&points);
}

void Kill(engine::Tween& tween) {
    if (tween.IsPlaying()) tween.Kill();
    tween = engine::Tween();
}

void Kill(engine::Sequence& sequence) {
    if (sequence.IsPlaying()) sequence.Kill();
    sequence = engine::Sequence();
}

// The returned reference is the caller's own variable, so calls can be chained on it for as long
// as that variable lives.
engine::Sequence& KillAndNew(engine::Sequence& sequence) {
    if (sequence.IsPlaying()) sequence.Kill();
    sequence = engine::NewSequence();
    return sequence;
}

// For W = 200, left offset 10 and pivot 0, a normalizedX of 0.5 gives (200 - 10 * 2) * 0.5 = 90.
// The value itself is not clamped, so one above 1 makes the bar wider than its full size. The
// offsets are the bar's current ones, read at each call.
void SimpleHorizontalGauge(engine::RectTransform& bar, float normalizedX) {
    const float width = bar.parentRect().width;
    const float left = bar.offsetMin().x;
    const float right = bar.offsetMax().x;
    const float pivot = std::clamp(bar.pivot().x, 0.f, 1.f);
    bar.SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal,
                                  (width - (left + (right - left) * pivot) * 2) * normalizedX);
}

// Both checks come before the write, so a throw leaves the element where it was. The position is
// set once; call again when the camera or the world point moves.
void AttachOnCanvas(engine::Transform& transform, engine::Vec3 worldPosition) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) throw engine::NullReferenceError("Utils::AttachOnCanvas: there is no main camera");
    const engine::Transform* parent = transform.parent();
    const engine::RectTransform* parentRect =
        parent ? parent->sceneObject().GetComponent<engine::RectTransform>() : nullptr;
    if (!parentRect) {
        throw engine::NullReferenceError("Utils::AttachOnCanvas: '" +
                                         transform.sceneObject().name() +
                                         "' has no parent rectangle");
    }
    const engine::Vec2 local =
        parentRect->ScreenPointToLocal(engine::Vec2(camera->WorldToScreenPoint(worldPosition)));
    transform.SetLocalPosition({local, 0});
}

// The match may be anywhere in the identifier, so one containing "device" counts and one with only
// "Dev" does not.
bool IsDevelopmentBuild() {
    return engine::Application::identifier().find("dev") != std::string::npos;
}
bool IsDevelopmentBuildOrEditor() {
    return IsDevelopmentBuild();
}

}  // namespace Olvarn::Utils
