/*
 * Tints a goal's renderers by its code and bounces the goal when a walker arrives. Init keeps the
 * level and applies the colour; OnEnter can then run any number of times, as it clears the bounce
 * before it.
 */
#include "src/Puzzle/Goal.h"

#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenShortcuts.h"
#include "src/Puzzle/Level.h"
#include "src/Toolkit/Core/Utils.h"
#include "src/Toolkit/Core/VividColor.h"

namespace MorvanePuzzle {

std::vector<engine::Color> DefaultCodeColors() {
    using Olvarn::VividColor;
    return {VividColor::red(), VividColor::blue(), VividColor::green(), VividColor::yellow()};
}

void ApplyCodeColor(const std::vector<engine::Color>& colors, std::int32_t code,
                    const std::vector<engine::Handle<engine::Renderer>>& renderers) {
    const engine::Color color = Olvarn::Utils::GetByValidIndex(colors, code);
    // Each entry must refer to a renderer; an empty list colours nothing.
    for (const auto& renderer : renderers) {
        for (const auto& material : renderer->materials()) material->SetColor(color);
    }
}

void Goal::Init(Level& level) {
    _level = &level;
    ApplyCodeColor(_codeColor, _code, _coloredRenderers);
}

void Goal::OnEnter(Mover&) {
    engine::Transform& root = *_scaleRoot;
    engine::KillTweensOf(root);
    // A punch killed midway can leave the scale off 1. Without this reset the next punch would
    // start from there and settle on the wrong size.
    root.SetLocalScale({1, 1, 1});
    engine::DOPunchScale(root, {0.25f, 0.25f, 0.25f}, 0.5f, 10, 1.f);
}

void Goal::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_code", _code, {.label = "同じCodeを持つゴールに向かう"});
    visitor("_codeColor", _codeColor, {.label = "Codeによって変える色"});
    visitor("_coloredRenderers", _coloredRenderers, {.label = "Code Colorによって着色される色"});
    visitor("_scaleRoot", _scaleRoot);
    visitor("_level", _level);
}

}  // namespace MorvanePuzzle
