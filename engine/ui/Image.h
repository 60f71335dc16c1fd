#pragma once
// A UI picture: a sprite (or a plain rectangle without one) stretched over its RectTransform,
// tinted by its colour. Disabling the component hides it.
#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image final : public Graphic {
public:
    ENGINE_COMPONENT(Image)

    [[nodiscard]] const std::shared_ptr<Sprite>& sprite() const noexcept { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { _sprite = std::move(sprite); }
    // Keep the sprite's aspect ratio inside the rectangle (centred).
    [[nodiscard]] bool preserveAspect() const noexcept { return _preserveAspect; }
    void SetPreserveAspect(bool preserve) noexcept { _preserveAspect = preserve; }
    // Sizes the RectTransform to the sprite's size in pixels (nothing without a sprite).
    void SetNativeSize();

    void Draw(RenderFrame& frame) override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    std::shared_ptr<Sprite> _sprite;
    bool _preserveAspect = false;
};

}  // namespace engine
