#pragma once
// Small drivers that keep the showcase's toolkit pieces busy, so every page shows its piece
// working without anyone touching it (and reacts when someone does).
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/input/PointerHandlers.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "src/Toolkit/Visuals/ActiveRagdoll.h"
#include "src/Toolkit/Visuals/BundleParticleManager.h"
#include "src/Toolkit/Visuals/CameraAABB.h"
#include "src/Toolkit/Visuals/ParticleSystemPlayQueue.h"
#include "src/Toolkit/Visuals/ParticleSystemRotator.h"
#include "src/Toolkit/Visuals/TwoPointArrow.h"

namespace Showcase {

enum class ShowcaseEffect { Sparkle, Smoke, Stars };
[[nodiscard]] std::string ToString(ShowcaseEffect effect);

// Every `_interval` seconds: two requests for each effect kind (played on two successive
// frames), three positions for the play queue, and a turn of the rotator.
class ParticleShowcase final : public engine::Component {
public:
    ENGINE_COMPONENT(ParticleShowcase)

    [[nodiscard]] Olvarn::BundleParticleManager<ShowcaseEffect>& effects() noexcept {
        return _effects;
    }
    [[nodiscard]] int rounds() const noexcept { return _roundInternal; }

    void OnCreated() override { _effects.Init(); }
    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    Olvarn::BundleParticleManager<ShowcaseEffect> _effects;
    engine::Handle<Olvarn::ParticleSystemPlayQueue> _playQueue;
    engine::Handle<Olvarn::ParticleSystemRotator> _rotator;
    float _interval = 0.75f;
    float _untilNextInternal = 0;
    int _roundInternal = 0;
};

// Makes a copy of the character template under its own object and an active ragdoll of it on
// its first frame, then over and over: stands and waves for `_standSeconds`, falls as a ragdoll
// (pushed over) for `_fallSeconds`, and stands up on the animation again.
class RagdollShowcase final : public engine::Component {
public:
    ENGINE_COMPONENT(RagdollShowcase)

    [[nodiscard]] bool fallen() const noexcept { return _fallenInternal; }
    [[nodiscard]] Olvarn::ActiveRagdoll& ragdoll() const { return *_ragdollInternal; }
    [[nodiscard]] engine::Animator& character() const { return *_characterInternal; }

    void OnFirstFrame() override;
    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Animator> _characterPrefab;
    float _standSeconds = 2.f;
    float _fallSeconds = 2.5f;
    engine::Handle<engine::Animator> _characterInternal;
    engine::Handle<Olvarn::ActiveRagdoll> _ragdollInternal;
    float _clockInternal = 0;
    bool _fallenInternal = false;
};

// Drops a ball every `_interval` seconds from `_dropHeight`, at x positions that sweep across the
// page: a one-point 2D collider with a radius, or with `_solid` a 3D sphere with a rigid body.
// Balls that fell below `_floor` are removed.
class BallDropper final : public engine::Component {
public:
    ENGINE_COMPONENT(BallDropper)

    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Transform> _ballParent;
    float _interval = 2.5f;
    float _dropHeight = 4.f;
    float _floor = -8.f;
    bool _solid = false;
    float _untilNextInternal = 0;
    int _droppedInternal = 0;
};

// Follows the pointer that drags it across the world plane z = `_planeZ`, as seen by the main
// camera.
class DragHandle final : public engine::Component,
                         public engine::BeginDragHandler,
                         public engine::DragHandler {
public:
    ENGINE_COMPONENT(DragHandle)

    void OnBeginDrag(engine::PointerEventData& pointer) override { Follow(pointer); }
    void OnDrag(engine::PointerEventData& pointer) override { Follow(pointer); }
    void VisitFields(engine::FieldVisitor& v) override { v("_planeZ", _planeZ); }

private:
    void Follow(const engine::PointerEventData& pointer);
    float _planeZ = 0;
};

// Keeps the arrow between its two handles.
class ArrowShowcase final : public engine::Component {
public:
    ENGINE_COMPONENT(ArrowShowcase)

    void OnFrame() override { _arrow->Look(_from->position(), _to->position()); }
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<Olvarn::TwoPointArrow> _arrow;
    engine::Handle<engine::Transform> _from;
    engine::Handle<engine::Transform> _to;
};

// Turns its object about the local axis `_axis` at `_degreesPerSecond`.
class Spinner final : public engine::Component {
public:
    ENGINE_COMPONENT(Spinner)

    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Vec3 _axis{0, 1, 0};
    float _degreesPerSecond = 45.f;
};

// Hands the camera tester to every OutOfScreen below `_root` and shows how many of their
// renderers are on.
class CullingShowcase final : public engine::Component {
public:
    ENGINE_COMPONENT(CullingShowcase)

    [[nodiscard]] int visibleCount() const noexcept { return _visibleInternal; }
    [[nodiscard]] int totalCount() const noexcept {
        return static_cast<int>(_renderersInternal.size());
    }

    void OnFirstFrame() override;
    void OnAfterFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<Olvarn::CameraAABB> _tester;
    engine::Handle<engine::Transform> _root;
    engine::Handle<engine::Text> _label;
    std::vector<engine::Handle<engine::Renderer>> _renderersInternal;
    int _visibleInternal = 0;
};

}  // namespace Showcase
