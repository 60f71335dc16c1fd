#pragma once
// Press feedback for anything the pointer can hit: while pressed the object takes
// `_pointerDownScale` at once; on release it springs back to the scale it had at creation over
// `_animationDuration` seconds with `_easeType`. Each release restarts the return from wherever
// the scale is; a press stops a return under way, so a press always shows the pressed scale.
#include "engine/core/Component.h"
#include "engine/input/PointerHandlers.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace Olvarn {

class PointerScaleAnimation final : public engine::Component,
                                    public engine::PointerDownHandler,
                                    public engine::PointerUpHandler {
public:
    ENGINE_COMPONENT(PointerScaleAnimation)

    [[nodiscard]] engine::Vec3 defaultScale() const noexcept { return _defaultScale; }
    [[nodiscard]] const engine::Tween& tween() const noexcept { return _tween; }

    void OnCreated() override;
    void OnDestroyed() override;
    void OnPointerDown(engine::PointerEventData& pointer) override;
    void OnPointerUp(engine::PointerEventData& pointer) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Vec3 _pointerDownScale{1.25f, 1.25f, 1.25f};
    float _animationDuration = 0.35f;
    engine::Ease _easeType = engine::Ease::OutBounce;
    engine::Vec3 _defaultScale{0, 0, 0};
    engine::Tween _tween;
};

}  // namespace Olvarn
