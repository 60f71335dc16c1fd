#pragma once
// A coloured walker: waits, walks to its goal on the navigation surface, completes on touching
// a goal of its code.
#include <vector>

#include "engine/core/Math.h"
#include "engine/navigation/Fwd.h"
#include "engine/render/Fwd.h"
#include "src/Puzzle/Fwd.h"
#include "src/Puzzle/Goal.h"
#include "src/Toolkit/Core/TaBehaviour.h"

namespace MorvanePuzzle {

class Mover final : public Olvarn::TaBehaviour {
public:
    ENGINE_COMPONENT(Mover)

    [[nodiscard]] std::int32_t code() const noexcept { return _code; }
    [[nodiscard]] bool isComplete() const noexcept { return _isComplete; }
    // The colour its code gives it (and its goal).
    [[nodiscard]] engine::Color codeColor() const;

    // Agent off and the code's colour on.
    void Init(Level& level);
    // Walks to `destination` (world) unless already walking.
    void StartMove(engine::Vec3 destination);
    // Idle, agent off, incomplete and visible again.
    void Retry();

    void OnTriggerBegin(engine::Collider& other) override;
    void VisitFields(engine::FieldVisitor& visitor) override;
    // Red lines along the agent's path, while it has one.
    void OnDrawGizmos() override;

private:
    [[nodiscard]] engine::NavigationAgent& agent();

    std::int32_t _code = 0;
    std::vector<engine::Color> _codeColor = DefaultCodeColors();
    std::vector<engine::Handle<engine::Renderer>> _coloredRenderers;
    engine::Handle<Level> _level;
    bool _isComplete = false;
};

}  // namespace MorvanePuzzle
