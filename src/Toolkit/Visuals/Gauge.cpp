/*
 * Shows, hides, fills and recolours a bar through immediate setters and tweened variants. The
 * tweened variants kill the earlier tweens of their target, so two never drive the same value.
 * Callbacks hold a handle to the gauge and check it, because a tween may outlive the component.
 */
#include "src/Toolkit/Visuals/Gauge.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/tween/TweenShortcutsUI.h"
#include "src/Toolkit/Core/UtilsText.h"

namespace Olvarn::UI {

void Gauge::Appear() {
    transform().SetLocalScale({1, 1, 1});
    sceneObject().SetActive(true);
}

engine::Tween Gauge::Appear(float duration) {
    Appear();
    transform().SetLocalScale({0, 0, 0});
    // This also drops a running timed Hide, whose completion would otherwise deactivate the gauge
    // being shown.
    engine::KillTweensOf(transform());
    return engine::DOScale(transform(), 1.f, duration);
}

void Gauge::Hide() {
    sceneObject().SetActive(false);
}

void Gauge::Hide(float duration) {
    engine::KillTweensOf(transform());
    engine::Handle<Gauge> self(this);
    engine::DOScale(transform(), 0.f, duration).OnComplete([self] {
        if (Gauge* gauge = self.get()) gauge->Hide();
    });
}

void Gauge::UpdateBar(float current, float max) {
    // For example, 30 of 120 fills 0.25 of the bar, and 150 of 120 is held at 1.
    Utils::SimpleHorizontalGauge(_bar->rectTransform(), std::clamp(current / max, 0.f, 1.f));
}

engine::Tween Gauge::PlayBar(int from, int to, float max, float duration) {
    // Successive fills share `_counterInternal`, so the earlier one must stop before the counter
    // is reset to `from`.
    Utils::Kill(_tweener);
    _counterInternal = from;
    engine::Handle<Gauge> self(this);
    _tweener = engine::To([self] { return self ? self->_counterInternal : 0; },
                          [self](int value) {
                              if (self) self->_counterInternal = value;
                          },
                          to, duration)
                   .SetTarget(*this)
                   .OnUpdate([self, max] {
                       // Runs after the setter has stored the new count, so the bar follows
                       // whole-number steps.
                       if (Gauge* gauge = self.get())
                           gauge->UpdateBar(static_cast<float>(gauge->_counterInternal), max);
                   });
    return _tweener;
}

void Gauge::SetColor(engine::Color color) {
    _bar->SetColor(color);
}

engine::Tween Gauge::PlayColor(engine::Color from, engine::Color to, float duration) {
    engine::Image& bar = *_bar;
    bar.SetColor(from);
    engine::KillTweensOf(bar);
    return engine::DOColor(bar, to, duration);
}

}  // namespace Olvarn::UI
