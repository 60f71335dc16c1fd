#pragma once
// Ready-made tweens of UI layout and of colours: a UI element's anchored position, the colour of a
// UI graphic, a sprite renderer or a material. Each takes what it changes as its target (the
// material by address), so KillTweensOf finds it; a destroyed component kills its tweens quietly,
// and a material tween keeps its material alive while it runs. Durations are in seconds
// (InvalidArgumentError when negative); start values are read when the tween starts.
#include <memory>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Fwd.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Fwd.h"

namespace engine {

// Anchored position, both axes.
Tween DOAnchorPos(RectTransform& rect, Vec2 end, float duration);
// Anchored x only (y keeps whatever value it has at each update), or y only.
Tween DOAnchorPosX(RectTransform& rect, float endX, float duration);
Tween DOAnchorPosY(RectTransform& rect, float endY, float duration);

Tween DOColor(Graphic& graphic, Color end, float duration);
Tween DOColor(SpriteRenderer& renderer, Color end, float duration);
// The material's main colour; NullReferenceError for a null material.
Tween DOColor(const std::shared_ptr<Material>& material, Color end, float duration);
// A named colour property of the material (a property never set starts from clear black).
Tween DOColor(const std::shared_ptr<Material>& material, std::string_view property, Color end,
              float duration);

}  // namespace engine
