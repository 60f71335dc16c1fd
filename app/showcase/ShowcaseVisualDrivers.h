#pragma once
// Drivers of the labels, heap and gauge pages: each keeps its toolkit piece changing so the page
// shows it at work.
#include <cstdint>

#include "engine/core/Component.h"
#include "src/Toolkit/Visuals/Gauge.h"
#include "src/Toolkit/Visuals/GraphicColorController.h"
#include "src/Toolkit/Visuals/Heaper.h"
#include "src/Toolkit/Visuals/Pow2Label.h"
#include "src/Toolkit/Visuals/SpriteLabel.h"

namespace Showcase {

// Every `_interval` seconds the counter label counts one up and the power-of-two label doubles
// (2, 4, ... 2048, 4k, ... 9E, then 2 again), its digits in the colour of the exponent.
class LabelShowcase final : public engine::Component {
public:
    ENGINE_COMPONENT(LabelShowcase)

    [[nodiscard]] int count() const noexcept { return _countInternal; }
    [[nodiscard]] int exponent() const noexcept { return _exponentInternal; }

    void OnFirstFrame() override { Show(); }
    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void Show();

    engine::Handle<Olvarn::SpriteLabel> _counter;
    engine::Handle<Olvarn::Pow2Label> _powerOf2;
    engine::Handle<Olvarn::SpriteLabel> _powerOf2Sprites;
    float _interval = 0.2f;
    float _untilNextInternal = 0;
    int _countInternal = 0;
    int _exponentInternal = 1;
};

// Heaps the heaper's template anew every `_interval` seconds.
class HeapShowcase final : public engine::Component {
public:
    ENGINE_COMPONENT(HeapShowcase)

    [[nodiscard]] int heaps() const noexcept { return _heapsInternal; }

    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<Olvarn::Heaper> _heaper;
    float _interval = 3.f;
    float _untilNextInternal = 0;
    int _heapsInternal = 0;
};

// Round after round: the gauge pops in, fills from 0 to `_max` while its bar turns from
// `_emptyColor` to `_fullColor`, holds, pops out; the swatches all take the next colour of the
// vivid palette at once.
class GaugeShowcase final : public engine::Component {
public:
    ENGINE_COMPONENT(GaugeShowcase)

    [[nodiscard]] int rounds() const noexcept { return _roundInternal; }

    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<Olvarn::UI::Gauge> _gauge;
    engine::Handle<Olvarn::UI::GraphicColorController> _swatches;
    std::int32_t _max = 100;
    float _fillSeconds = 2.f;
    float _holdSeconds = 0.8f;
    float _popSeconds = 0.25f;
    engine::Color _emptyColor{0.3f, 0.85f, 0.35f, 1};
    engine::Color _fullColor{0.95f, 0.25f, 0.2f, 1};
    float _clockInternal = 0;
    int _roundInternal = 0;
    bool _hidingInternal = false;
};

}  // namespace Showcase
