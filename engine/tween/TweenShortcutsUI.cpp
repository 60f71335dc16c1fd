/*
 * Builds tweens of UI positions and of colours on top of To. Component tweens go through
 * OnComponent, which wraps a small getter and setter around a handle and sets the component as the
 * target. Material tweens first reject a null pointer, then capture the shared pointer in both
 * callbacks, and so own a share of the material until those callbacks are reset.
 */
#include "engine/tween/TweenShortcutsUI.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// A tween of a component's value through a getter and a setter on it, targeting the component.
template <class C, class Get, class Set>
Tween OnComponent(C& component, Get get, Set set, const std::invoke_result_t<Get, C&>& end,
                  float duration) {
    // Captured by value in both callbacks; the handle is dereferenced at each call, not once here.
    const Handle<C> handle(component);
    return To([handle, get] { return get(*handle); },
              [handle, set](auto value) { set(*handle, value); }, end, duration)
        .SetTarget(component);
}

const std::shared_ptr<Material>& Checked(const std::shared_ptr<Material>& material,
                                         const char* where) {
    // Thrown before any tween is created, so a null material leaves nothing behind in the pool.
    if (!material) throw NullReferenceError(Str(where, ": the material is null"));
    return material;
}

}  // namespace

Tween DOAnchorPos(RectTransform& rect, Vec2 end, float duration) {
    return OnComponent(
        rect, [](RectTransform& r) { return r.anchoredPosition(); },
        [](RectTransform& r, Vec2 p) { r.SetAnchoredPosition(p); }, end, duration);
}

Tween DOAnchorPosX(RectTransform& rect, float endX, float duration) {
    return OnComponent(
        rect, [](RectTransform& r) { return r.anchoredPosition().x; },
        [](RectTransform& r, float x) {
            // Reads y again at each write, so an x tween and a y tween can run on the same element
            // together without undoing each other's axis.
            r.SetAnchoredPosition({x, r.anchoredPosition().y});
        },
        endX, duration);
}

Tween DOAnchorPosY(RectTransform& rect, float endY, float duration) {
    return OnComponent(
        rect, [](RectTransform& r) { return r.anchoredPosition().y; },
        [](RectTransform& r, float y) {
            // The mirror case: x is whatever it is at this write.
            r.SetAnchoredPosition({r.anchoredPosition().x, y});
        },
        endY, duration);
}

Tween DOColor(Graphic& graphic, Color end, float duration) {
    return OnComponent(
        graphic, [](Graphic& g) { return g.color(); }, [](Graphic& g, Color c) { g.SetColor(c); },
        end, duration);
}

Tween DOColor(SpriteRenderer& renderer, Color end, float duration) {
    return OnComponent(
        renderer, [](SpriteRenderer& r) { return r.color(); },
        [](SpriteRenderer& r, Color c) { r.SetColor(c); }, end, duration);
}

Tween DOColor(const std::shared_ptr<Material>& material, Color end, float duration) {
    std::shared_ptr<Material> held = Checked(material, "DOColor");
    return To([held] { return held->color(); }, [held](Color c) { held->SetColor(c); }, end,
              duration)
        .SetTarget(material);
}

Tween DOColor(const std::shared_ptr<Material>& material, std::string_view property, Color end,
              float duration) {
    // Both callbacks copy this pointer, and each keeps its own copy of the name, because the
    // characters behind the string_view may be gone by the time the tween runs.
    std::shared_ptr<Material> held = Checked(material, "DOColor");
    return To([held, name = std::string(property)] { return held->GetColor(name); },
              [held, name = std::string(property)](Color c) { held->SetColor(name, c); }, end,
              duration)
        .SetTarget(material);
}

}  // namespace engine
