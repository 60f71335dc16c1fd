#pragma once
// The press feedback of an on-screen button: while a pointer presses the button its face (the
// root rectangle) sinks quickly to `_pressY`; when the pointer is released or leaves the button
// the face springs back to height 0 with a bounce. Put it on the button's object (beside its
// click handler) with the root assigned; nothing else calls it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerHandlers.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Fwd.h"

namespace engine {}

namespace Harlune::UI {

class ButtonPressAnimation final : public engine::Component,
                                   public engine::PointerDownHandler,
                                   public engine::PointerExitHandler,
                                   public engine::PointerUpHandler {
public:
    ENGINE_COMPONENT(ButtonPressAnimation)

    static constexpr float kPressSeconds = 0.05f;
    static constexpr float kReleaseSeconds = 0.25f;

    // Sinks the root from where it is to `_pressY` (anchored y, canvas units).
    void OnPointerDown(engine::PointerEventData& pointer) override;
    // Both spring the root back from where it is to anchored y 0.
    void OnPointerExit(engine::PointerEventData& pointer) override;
    void OnPointerUp(engine::PointerEventData& pointer) override;

    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    // Remembers the root's authored anchored position (NullReferenceError without a root).
    void OnCreated() override;
    // Puts the root back at the remembered position; a running tween goes on from there.
    void OnEnabled() override;
    void OnDestroyed() override { _tweener.Kill(); }

private:
    void Release();
    void KillTween();
    void TweenRootTo(float y, float seconds, engine::Ease ease);

    engine::Handle<engine::RectTransform> _root;
    float _pressY = -15.f;
    engine::Tween _tweener;
    engine::Vec3 _baseAnchorPosition{0, 0, 0};
};

}  // namespace Harlune::UI
