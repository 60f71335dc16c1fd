/*
 * Checks a texture region once, when the sprite is built, so that later calculations can rely on
 * it. FromTexture and the constructor throw on bad input, while Load reports failure as nullptr.
 * uvRect turns the stored pixels into texture coordinates on each call.
 */
#include "engine/render/Sprite.h"

#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect pixelRect, Vec2 pivot, float pixelsPerUnit)
    : _texture(std::move(texture)),
      _pixelRect(pixelRect),
      _pivot(pivot),
      _pixelsPerUnit(pixelsPerUnit) {
    // Tests the member, as the parameter has been moved from by now.
    if (!_texture) throw InvalidArgumentError("Sprite: no texture");
    // Written as a negation so that NaN is rejected along with zero and negatives.
    if (!(pixelsPerUnit > 0)) {
        throw InvalidArgumentError(
            Str("Sprite: pixels per unit ", pixelsPerUnit, " is not positive"));
    }
    const auto w = static_cast<float>(_texture->width());
    const auto h = static_cast<float>(_texture->height());
    if (pixelRect.x < 0 || pixelRect.y < 0 || pixelRect.width <= 0 || pixelRect.height <= 0 ||
        pixelRect.x + pixelRect.width > w || pixelRect.y + pixelRect.height > h) {
        throw InvalidArgumentError(Str("Sprite: region (", pixelRect.x, ", ", pixelRect.y, ", ",
                                       pixelRect.width, ", ", pixelRect.height,
                                       ") is not inside the ", w, " x ", h, " texture"));
    }
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, float pixelsPerUnit) {
    // Needed ahead of the constructor's own check, because the size is read from the texture
    // first.
    if (!texture) throw InvalidArgumentError("Sprite::FromTexture: no texture");
    const Rect whole{0, 0, static_cast<float>(texture->width()),
                     static_cast<float>(texture->height())};
    // The texture is passed as a copy, since its path is still read below.
    auto sprite = std::make_shared<Sprite>(texture, whole, Vec2{0.5f, 0.5f}, pixelsPerUnit);
    sprite->SetPath(texture->path());
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Load(std::string_view path) {
    // The cast gives nullptr when the conversion yields nothing or an asset that isn't a Sprite.
    return std::dynamic_pointer_cast<Sprite>(
        AssetConversions::Convert(Resources::Load(path), typeid(Sprite)));
}

Vec4 Sprite::uvRect() const noexcept {
    // Never zero: the constructor accepts only a region of positive size inside the texture.
    // Region (64, 32, 128, 64) of a 256 x 128 texture gives (0.25, 0.25, 0.75, 0.75).
    const auto w = static_cast<float>(_texture->width());
    const auto h = static_cast<float>(_texture->height());
    return {_pixelRect.x / w, _pixelRect.y / h, (_pixelRect.x + _pixelRect.width) / w,
            (_pixelRect.y + _pixelRect.height) / h};
}

}  // namespace engine
