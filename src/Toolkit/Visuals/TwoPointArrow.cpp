/*
 * Aims, stretches and textures an arrow from its own position to a stored target. Giving both ends
 * only stores them and runs the same aiming step that the two frame hooks run when their flags are
 * set; with both flags set it runs twice a frame.
 */
#include "src/Toolkit/Visuals/TwoPointArrow.h"

#include "engine/core/World.h"

namespace Olvarn {

void TwoPointArrow::Look(engine::Vec3 from, engine::Vec3 to) {
    transform().SetPosition(from);
    _to = to;
    Look();
}

void TwoPointArrow::Look() {
    // Looking at its own position has no direction: keep the facing instead of snapping to none.
    if (glm::distance(transform().position(), _to) > 1e-6f) transform().LookAt(_to, engine::kUp);
    engine::Transform& stretched = *_lookTransform;
    // Measured after the turn, because turning the own object also moves a stretched part that is
    // an off-centre child of it.
    const float d = glm::distance(stretched.position(), _to);
    const engine::Vec3 scale = stretched.localScale();
    stretched.SetLocalScale({scale.x, scale.y, d});
    const auto& material = _renderer->material();
    material->SetTextureScale({d, material->textureScale().y});
    const float scroll = static_cast<float>(world().time().time) * _animationSpeed;
    material->SetTextureOffset({scroll, material->textureOffset().y});
}

void TwoPointArrow::OnFrame() {
    if (_runOnUpdate) Look();
}

void TwoPointArrow::OnAfterFrame() {
    if (_runOnLateUpdate) Look();
}

void TwoPointArrow::VisitFields(engine::FieldVisitor& v) {
    v("_lookTransform", _lookTransform);
    v("_renderer", _renderer);
    v("_animationSpeed", _animationSpeed,
      {.heading = "負数を選択するとアニメーション方向を逆にできる"});
    v("_to", _to);
    v("_runOnUpdate", _runOnUpdate);
    v("_runOnLateUpdate", _runOnLateUpdate);
}

}  // namespace Olvarn
