#pragma once
// Base of UI elements drawn on a canvas (images, text labels). Each has a colour and can be a
// target of the UI raycaster. Needs a RectTransform on its object (added when missing).
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Fwd.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/Fwd.h"

namespace engine {

class Graphic : public Component {
public:
    [[nodiscard]] Color color() const noexcept { return _color; }
    void SetColor(Color color) noexcept { _color = color; }
    // Whether pointer hit tests see it.
    [[nodiscard]] bool raycastTarget() const noexcept { return _raycastTarget; }
    void SetRaycastTarget(bool target) noexcept { _raycastTarget = target; }

    // The RectTransform on its object, added when missing.
    [[nodiscard]] RectTransform& rectTransform();
    // The nearest canvas on its object or an ancestor, or nullptr.
    [[nodiscard]] Canvas* canvas() const;

    // Whether `screenPoint` (pixels, origin lower-left) falls on its rectangle.
    [[nodiscard]] virtual bool ContainsScreenPoint(Vec2 screenPoint);
    // Appends its triangles to the frame's overlay (positions in screen pixels).
    virtual void Draw(RenderFrame& frame) = 0;

    void VisitFields(FieldVisitor& visitor) override;
    void OnCreated() override;

protected:
    // Appends a quad of `corners` (lower-left, upper-left, upper-right, lower-right) with `uv`
    // (u0, v0, u1, v1) and the colour to the frame's overlay, batching with the previous quad
    // when the texture is the same.
    static void AppendQuad(RenderFrame& frame, const Texture* texture, const Vec3 (&corners)[4],
                           Vec4 uv, Color color);

private:
    Color _color = Color::White();
    bool _raycastTarget = true;
};

}  // namespace engine
