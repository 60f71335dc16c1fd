/*
 * Each pointer event replaces the running tween with a new one that starts from the root's current
 * height, so quick presses and releases do not jump. _tweener holds the current tween and is
 * emptied when it completes or is killed.
 */
#include "src/Kit/UI/ButtonPressAnimation.h"

#include "engine/tween/TweenShortcutsUI.h"
#include "engine/ui/RectTransform.h"

namespace Harlune::UI {

void ButtonPressAnimation::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_root", _root);
    visitor("_pressY", _pressY);
}

void ButtonPressAnimation::OnCreated() {
    const engine::Vec2 anchored = _root->anchoredPosition();
    _baseAnchorPosition = {anchored.x, anchored.y, 0};
}

void ButtonPressAnimation::OnEnabled() {
    _root->SetAnchoredPosition({_baseAnchorPosition.x, _baseAnchorPosition.y});
}

void ButtonPressAnimation::OnPointerDown(engine::PointerEventData&) {
    KillTween();
    TweenRootTo(_pressY, kPressSeconds, engine::kDefaultEase);
}

void ButtonPressAnimation::OnPointerExit(engine::PointerEventData&) {
    Release();
}
void ButtonPressAnimation::OnPointerUp(engine::PointerEventData&) {
    Release();
}

// Leaving and then lifting the pointer runs this twice; the second call restarts the bounce from
// the height reached.
void ButtonPressAnimation::Release() {
    KillTween();
    TweenRootTo(0.f, kReleaseSeconds, engine::Ease::OutBounce);
}

// Stops the running tween where it is, without completing it.
void ButtonPressAnimation::KillTween() {
    if (_tweener.IsSet() && _tweener.IsPlaying()) _tweener.Kill();
    _tweener = {};
}

void ButtonPressAnimation::TweenRootTo(float y, float seconds, engine::Ease ease) {
    // The callback captures this, which is why OnDestroyed kills the tween.
    _tweener = engine::DOAnchorPosY(*_root, y, seconds)
                   .SetEase(ease)
                   .SetSnapping(false)
                   .OnComplete([this] { _tweener = {}; });
}

}  // namespace Harlune::UI
