#pragma once
// A horizontal bar gauge (namespace Olvarn.UI): pops in and out by scaling its own object, fills
// its bar to a fraction at once or by counting an integer over time, and sets or tweens the
// bar's colour. Tweens use the tweening library's default easing.
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

namespace Olvarn::UI {

class Gauge final : public engine::Component {
public:
    ENGINE_COMPONENT(Gauge)

    // Local scale (1, 1, 1) and active.
    void Appear();
    // Appear, then from scale 0 (every tween on the own transform killed, uncompleted) a uniform
    // scale tween to 1 over `duration` seconds.
    engine::Tween Appear(float duration);
    // Inactive.
    void Hide();
    // Every tween on the own transform killed (uncompleted), a scale tween to 0 over `duration`
    // seconds, then Hide when it completes.
    void Hide(float duration);
    // The bar sized to current / max, clamped to [0, 1].
    void UpdateBar(float current, float max);
    // Stops a running fill, then counts an integer from `from` to `to` over `duration` seconds,
    // sizing the bar to counter / max after every update (not before the first).
    engine::Tween PlayBar(int from, int to, float max, float duration);
    void SetColor(engine::Color color);
    // The bar's colour set to `from`, its tweens killed, then tweened to `to`.
    engine::Tween PlayColor(engine::Color from, engine::Color to, float duration);

    void VisitFields(engine::FieldVisitor& v) override { v("_bar", _bar); }

private:
    engine::Handle<engine::Image> _bar;
    engine::Tween _tweener;
    int _counterInternal = 0;
};

}  // namespace Olvarn::UI
