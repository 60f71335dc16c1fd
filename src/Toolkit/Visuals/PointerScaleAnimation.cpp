/*
 * Sets an enlarged or otherwise changed local scale on press and tweens back on release. Both
 * handlers share `_tween`, which holds the return under way.
 */
#include "src/Toolkit/Visuals/PointerScaleAnimation.h"

#include "engine/core/Transform.h"
#include "engine/tween/TweenShortcuts.h"
#include "src/Toolkit/Core/UtilsText.h"

namespace Olvarn {

void PointerScaleAnimation::OnCreated() {
    // Captured once, so a scale given to the object later is lost on the next release.
    _defaultScale = transform().localScale();
}

void PointerScaleAnimation::OnDestroyed() {
    // The tween drives this object's transform, so it must not outlive the object.
    Utils::Kill(_tween);
}

void PointerScaleAnimation::OnPointerDown(engine::PointerEventData& pointer) {
    (void)pointer;
    // A return still running would overwrite the pressed scale on the next frame.
    Utils::Kill(_tween);
    transform().SetLocalScale(_pointerDownScale);
}

void PointerScaleAnimation::OnPointerUp(engine::PointerEventData& pointer) {
    (void)pointer;
    // Ending the earlier return first keeps two tweens from driving the scale together.
    Utils::Kill(_tween);
    _tween = engine::DOScale(transform(), _defaultScale, _animationDuration);
    _tween.SetEase(_easeType);
}

void PointerScaleAnimation::VisitFields(engine::FieldVisitor& v) {
    v("_pointerDownScale", _pointerDownScale);
    v("_animationDuration", _animationDuration);
    v("_easeType", _easeType);
}

}  // namespace Olvarn
