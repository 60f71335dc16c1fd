#pragma once
// A region of a texture drawn as a flat picture, by sprite renderers in the world and by UI
// images on canvases.
#include <memory>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/render/Texture.h"

namespace engine {

class Sprite final : public Asset {
public:
    // `pixelRect`: the region in texture pixels, origin at the texture's lower-left corner;
    // `pivot`: fractions of the region's size; `pixelsPerUnit`: texture pixels per world unit
    // (> 0). InvalidArgumentError for a missing texture, a region outside it or a bad density.
    Sprite(std::shared_ptr<Texture> texture, Rect pixelRect, Vec2 pivot = {0.5f, 0.5f},
           float pixelsPerUnit = 100.f);
    // The whole texture as one sprite.
    [[nodiscard]] static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture,
                                                             float pixelsPerUnit = 100.f);
    // The sprite of the image resource at `path` (the whole image, 100 pixels per unit); the
    // same sprite while anyone holds it. nullptr (with the resource loader's warning) when
    // there is no such image.
    [[nodiscard]] static std::shared_ptr<Sprite> Load(std::string_view path);

    [[nodiscard]] const std::shared_ptr<Texture>& texture() const noexcept { return _texture; }
    [[nodiscard]] Rect pixelRect() const noexcept { return _pixelRect; }
    [[nodiscard]] Vec2 pivot() const noexcept { return _pivot; }
    [[nodiscard]] float pixelsPerUnit() const noexcept { return _pixelsPerUnit; }
    // Size in texture pixels (what a UI image's native size is).
    [[nodiscard]] Vec2 nativeSize() const noexcept { return _pixelRect.size(); }
    // Size in world units (what a sprite renderer draws).
    [[nodiscard]] Vec2 worldSize() const noexcept { return _pixelRect.size() / _pixelsPerUnit; }
    // Texture coordinates of the region: (u0, v0, u1, v1), v up.
    [[nodiscard]] Vec4 uvRect() const noexcept;

    [[nodiscard]] const char* assetKind() const noexcept override { return "Sprite"; }

private:
    std::shared_ptr<Texture> _texture;
    Rect _pixelRect;
    Vec2 _pivot;
    float _pixelsPerUnit;
};

}  // namespace engine
