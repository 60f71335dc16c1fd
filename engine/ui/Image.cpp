/*
 * Draws a sprite, or a plain coloured rectangle, as one quad on the canvas overlay. The rectangle
 * is computed in local space, shrunk if the aspect is kept, then transformed to screen pixels and
 * handed to the base class for batching.
 */
#include "engine/ui/Image.h"

#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Image::SetNativeSize() {
    if (!_sprite) return;
    rectTransform().SetSizeWithCurrentAnchors(RectAxis::Horizontal, _sprite->nativeSize().x);
    rectTransform().SetSizeWithCurrentAnchors(RectAxis::Vertical, _sprite->nativeSize().y);
}

void Image::Draw(RenderFrame& frame) {
    RectTransform& rt = rectTransform();
    Rect r = rt.rect();
    if (_sprite && _preserveAspect && r.width > 0 && r.height > 0) {
        const Vec2 native = _sprite->nativeSize();
        const float aspect = native.x / native.y;
        // A square sprite in a 200x100 rectangle: 2 > 1, so the width becomes 100 and x moves
        // right by 50.
        if (r.width / r.height > aspect) {
            const float width = r.height * aspect;
            r.x += (r.width - width) * 0.5f;
            r.width = width;
        } else {
            const float height = r.width / aspect;
            r.y += (r.height - height) * 0.5f;
            r.height = height;
        }
    }
    const Mat4 m = transform().localToWorldMatrix();
    // Lower-left, upper-left, upper-right, lower-right: the order AppendQuad pairs with its
    // texture coordinates.
    const Vec2 local[4] = {r.min(), {r.x, r.y + r.height}, r.max(), {r.x + r.width, r.y}};
    Vec3 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = Vec3(m * Vec4(local[i], 0.f, 1.f));
    const Texture* texture = _sprite ? _sprite->texture().get() : nullptr;
    AppendQuad(frame, texture, corners, _sprite ? _sprite->uvRect() : Vec4{0, 0, 1, 1}, color());
}

void Image::VisitFields(FieldVisitor& visitor) {
    Graphic::VisitFields(visitor);
    visitor("_sprite", _sprite);
    visitor("_preserveAspect", _preserveAspect);
}

}  // namespace engine
