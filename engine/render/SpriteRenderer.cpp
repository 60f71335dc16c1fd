/*
 * Places a sprite's quad in the world from its size, pivot and the object's matrix, and builds the
 * bounding box from those corners.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/Transform.h"

namespace engine {

bool SpriteRenderer::WorldCorners(Vec3 (&corners)[4]) const {
    if (!_sprite) return false;
    const Vec2 size = _sprite->worldSize();
    // The pivot is a fraction of the size: size (2, 1) with pivot (0.5, 0.5) gives lo (-1, -0.5)
    // and hi (1, 0.5).
    const Vec2 lo = -_sprite->pivot() * size;
    const Vec2 hi = lo + size;
    const Mat4 m = transform().localToWorldMatrix();
    const Vec2 local[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    for (int i = 0; i < 4; ++i) corners[i] = Vec3(m * Vec4(local[i], 0.f, 1.f));
    return true;
}

Bounds SpriteRenderer::bounds() const {
    Vec3 corners[4];
    if (!WorldCorners(corners)) return {transform().position(), Vec3{0}};
    // Starts at a corner so the world origin is not drawn in.
    Bounds box{corners[0], Vec3{0}};
    for (const Vec3& corner : corners) box.Encapsulate(corner);
    return box;
}

void SpriteRenderer::VisitFields(FieldVisitor& visitor) {
    Renderer::VisitFields(visitor);
    visitor("_sprite", _sprite);
    visitor("_color", _color);
    visitor("_flipX", _flipX);
    visitor("_flipY", _flipY);
}

}  // namespace engine
