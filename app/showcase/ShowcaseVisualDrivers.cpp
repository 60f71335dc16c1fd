/*
 * Keeps the label, heap and gauge pages changing without input. Labels and heap count a timer down
 * that starts at zero, so they act on their first OnFrame. The gauge runs a clock up instead, and
 * a clock of exactly 0 marks the start of a round, when the pop-in, the fill and the colour change
 * are launched.
 */
#include "app/showcase/ShowcaseVisualDrivers.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "src/Toolkit/Core/VividColor.h"
#include "src/Toolkit/Visuals/PowerOf2.h"

namespace Showcase {

// The exponent cycles through 1 to 63: 62 % 63 + 1 is 63, then 63 % 63 + 1 is 1.
void LabelShowcase::OnFrame() {
    _untilNextInternal -= world().time().deltaTime;
    if (_untilNextInternal > 0) return;
    _untilNextInternal = _interval;
    ++_countInternal;
    // Up to 2^63, the largest power the short form writes (9E).
    _exponentInternal = _exponentInternal % 63 + 1;
    Show();
}

void LabelShowcase::Show() {
    _counter->UpdateImages(std::to_string(_countInternal));
    // The message carries the exponent, not the power: 11 stands for 2048.
    _powerOf2->sceneObject().SendMessage("UpdateLabelBySendMessage",
                                         std::int32_t{_exponentInternal});
    const engine::Color colour = Olvarn::PowerOf2::GetColor(_exponentInternal);
    // Coloured after the label got its new number, so that digits changed by the update are tinted
    // too; images that are gone are skipped.
    for (const auto& image : _powerOf2Sprites->images()) {
        if (engine::Image* digit = image.get()) digit->SetColor(colour);
    }
}

void LabelShowcase::VisitFields(engine::FieldVisitor& v) {
    v("_counter", _counter);
    v("_powerOf2", _powerOf2);
    v("_powerOf2Sprites", _powerOf2Sprites);
    v("_interval", _interval);
}

void HeapShowcase::OnFrame() {
    _untilNextInternal -= world().time().deltaTime;
    if (_untilNextInternal > 0) return;
    _untilNextInternal = _interval;
    _heaper->Heap();
    ++_heapsInternal;
}

void HeapShowcase::VisitFields(engine::FieldVisitor& v) {
    v("_heaper", _heaper);
    v("_interval", _interval);
}

void GaugeShowcase::OnFrame() {
    Olvarn::UI::Gauge& gauge = *_gauge;
    if (_clockInternal == 0) {
        (void)gauge.Appear(_popSeconds);
        gauge.UpdateBar(0, static_cast<float>(_max));
        (void)gauge.PlayBar(0, _max, static_cast<float>(_max), _fillSeconds);
        (void)gauge.PlayColor(_emptyColor, _fullColor, _fillSeconds);
        const auto& palette = Olvarn::VividColor::colors();
        _swatches->SetColor(palette[static_cast<std::size_t>(_roundInternal) % palette.size()]);
        _hidingInternal = false;
    }
    _clockInternal += world().time().deltaTime;
    // The flag lets Hide run once per round, at about 2.8 s with the defaults.
    if (!_hidingInternal && _clockInternal >= _fillSeconds + _holdSeconds) {
        _hidingInternal = true;
        gauge.Hide(_popSeconds);
    }
    // With the defaults the round ends at about 3.3 s: one pop length for hiding and one more as a
    // pause. The clock is set to exactly 0, dropping any overshoot, because that value starts the
    // next round.
    if (_clockInternal >= _fillSeconds + _holdSeconds + _popSeconds * 2) {
        _clockInternal = 0;
        ++_roundInternal;
    }
}

void GaugeShowcase::VisitFields(engine::FieldVisitor& v) {
    v("_gauge", _gauge);
    v("_swatches", _swatches);
    v("_max", _max);
    v("_fillSeconds", _fillSeconds);
    v("_holdSeconds", _holdSeconds);
    v("_popSeconds", _popSeconds);
    v("_emptyColor", _emptyColor);
    v("_fullColor", _fullColor);
}

}  // namespace Showcase
