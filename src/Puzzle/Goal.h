#pragma once
// A coloured goal: walkers of its code complete when they touch it.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/render/Fwd.h"
#include "src/Puzzle/Fwd.h"

namespace MorvanePuzzle {

// The colour list both walkers and goals start with: red, blue, green, yellow.
[[nodiscard]] std::vector<engine::Color> DefaultCodeColors();
// Sets the main colour of every own material instance of `renderers` to the code's colour.
void ApplyCodeColor(const std::vector<engine::Color>& colors, std::int32_t code,
                    const std::vector<engine::Handle<engine::Renderer>>& renderers);

class Goal final : public engine::Component {
public:
    ENGINE_COMPONENT(Goal)

    [[nodiscard]] std::int32_t code() const noexcept { return _code; }
    void Init(Level& level);
    // The arrival bounce of the scale root.
    void OnEnter(Mover& mover);

    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    std::int32_t _code = 0;
    std::vector<engine::Color> _codeColor = DefaultCodeColors();
    std::vector<engine::Handle<engine::Renderer>> _coloredRenderers;
    engine::Handle<engine::Transform> _scaleRoot;
    engine::Handle<Level> _level;
};

}  // namespace MorvanePuzzle
