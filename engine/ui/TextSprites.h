#pragma once
// Where a rich-text label finds the pictures its <sprite name="..."> tags name. A saved data asset
// that holds sprites (the toolkit's sprite bundles) implements it; a label refers to one through
// its sprite asset field.
#include <memory>
#include <string_view>

#include "engine/render/Sprite.h"

namespace engine {

class TextSpriteSource {
public:
    virtual ~TextSpriteSource() = default;
    // The sprite called `name`, or nullptr (the label then shows the tag as text).
    [[nodiscard]] virtual std::shared_ptr<Sprite> FindTextSprite(std::string_view name) const = 0;
};

}  // namespace engine
