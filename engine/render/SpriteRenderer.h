#pragma once
// Draws a sprite as a flat, unlit quad on the object's x/y plane, tinted by its colour.
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer final : public Renderer {
public:
    ENGINE_COMPONENT(SpriteRenderer)

    [[nodiscard]] const std::shared_ptr<Sprite>& sprite() const noexcept { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { _sprite = std::move(sprite); }
    [[nodiscard]] Color color() const noexcept { return _color; }
    void SetColor(Color color) noexcept { _color = color; }
    [[nodiscard]] bool flipX() const noexcept { return _flipX; }
    void SetFlipX(bool flip) noexcept { _flipX = flip; }
    [[nodiscard]] bool flipY() const noexcept { return _flipY; }
    void SetFlipY(bool flip) noexcept { _flipY = flip; }

    // World positions of the quad's corners: lower-left, lower-right, upper-right, upper-left.
    // False without a sprite.
    bool WorldCorners(Vec3 (&corners)[4]) const;
    // The quad's world box; a point at the object's position without a sprite.
    [[nodiscard]] Bounds bounds() const override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    std::shared_ptr<Sprite> _sprite;
    Color _color = Color::White();
    bool _flipX = false;
    bool _flipY = false;
};

}  // namespace engine
