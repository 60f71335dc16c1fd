#pragma once
// An arrow stretched between two points: the own object stands at the start and looks at the
// end; the stretched part (`_lookTransform`) is scaled along z to the distance, and the
// renderer's texture repeats once per world unit and scrolls along the arrow.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace Olvarn {

class TwoPointArrow final : public engine::Component {
public:
    ENGINE_COMPONENT(TwoPointArrow)

    // Puts the arrow at `from` (world) pointing at `to` (world), then aims.
    void Look(engine::Vec3 from, engine::Vec3 to);
    // Turns towards `_to`, stretches `_lookTransform` to the distance from its world position to
    // `_to`, and sets the renderer's own material's texture scale x to that distance and its
    // offset x to (game time since start) * `_animationSpeed`. When `_to` is where the arrow
    // stands, the arrow keeps its facing and shrinks to length 0.
    void Look();

    void OnFrame() override;
    void OnAfterFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

    [[nodiscard]] engine::Vec3 to() const noexcept { return _to; }

private:
    engine::Handle<engine::Transform> _lookTransform;
    engine::Handle<engine::Renderer> _renderer;
    // 負数を選択するとアニメーション方向を逆にできる
    float _animationSpeed = 1;
    engine::Vec3 _to{0, 0, 0};
    bool _runOnUpdate = false;
    bool _runOnLateUpdate = false;
};

}  // namespace Olvarn
