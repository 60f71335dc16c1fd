/*
 * Drives the showcase's moving pieces from per-frame callbacks. The particle page and the ball
 * dropper count a timer down and act when it runs out; it starts at zero, so they act on their
 * first frame, and it is reset to the full interval, so a long frame still gives a single action.
 * The ragdoll and culling pages prepare objects in OnFirstFrame that their later callbacks rely
 * on. The drag handle moves only when pointer events arrive.
 */
#include "app/showcase/ShowcaseDrivers.h"

#include <cmath>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Plane.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/PointerEventData.h"
#include "engine/physics/Collider.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "src/Toolkit/Visuals/OutOfScreen.h"

namespace Showcase {

std::string ToString(ShowcaseEffect effect) {
    switch (effect) {
        case ShowcaseEffect::Sparkle:
            return "Sparkle";
        case ShowcaseEffect::Smoke:
            return "Smoke";
        case ShowcaseEffect::Stars:
            return "Stars";
    }
    // A value outside the enumerators comes out as its number, so 7 gives "7".
    return std::to_string(static_cast<int>(effect));
}

void ParticleShowcase::OnFrame() {
    _untilNextInternal -= world().time().deltaTime;
    if (_untilNextInternal <= 0) {
        _untilNextInternal = _interval;
        // Lift goes 0, 0.8, 1.6 and starts over, so the two bursts of a kind sit at heights 1.2
        // and 2.4, then 2.0 and 1.6, then 2.8 and 0.8.
        const float lift = static_cast<float>(_roundInternal % 3) * 0.8f;
        const ShowcaseEffect kinds[] = {ShowcaseEffect::Sparkle, ShowcaseEffect::Smoke,
                                        ShowcaseEffect::Stars};
        for (int k = 0; k < 3; ++k) {
            const float x = -2.2f + 2.2f * static_cast<float>(k);
            _effects.Play(kinds[k], {x, 1.2f + lift, 0});
            _effects.Play(kinds[k], {x, 2.4f - lift, 0});
        }
        for (int i = 0; i < 3; ++i)
            _playQueue->Play({-2.2f + 2.2f * static_cast<float>(i), -1.6f, 0});
        _rotator->Play(static_cast<float>(_roundInternal) * 40.f, 30.f);
        ++_roundInternal;
    }
    // Runs every frame, outside the timer, because the requests queued in one round are played
    // over more than one frame.
    _effects.ProcessQueues();
}

void ParticleShowcase::VisitFields(engine::FieldVisitor& v) {
    v("_effects", _effects);
    v("_playQueue", _playQueue);
    v("_rotator", _rotator);
    v("_interval", _interval);
}

// OnFrame and the accessors dereference both handles unchecked, so this has to run before them.
void RagdollShowcase::OnFirstFrame() {
    engine::Animator& character = world().Instantiate(*_characterPrefab, &transform());
    _characterInternal = engine::Handle<engine::Animator>(&character);
    _ragdollInternal = engine::Handle<Olvarn::ActiveRagdoll>(
        &Olvarn::ActiveRagdoll::GenerateActiveRagdoll(character, true));
}

// The clock runs on through the fall and is cleared only on standing up, hence the sum in the
// second test: with the defaults the character falls at 2 s and rises at 4.5 s.
void RagdollShowcase::OnFrame() {
    _clockInternal += world().time().deltaTime;
    Olvarn::ActiveRagdoll& ragdoll = *_ragdollInternal;
    if (!_fallenInternal && _clockInternal >= _standSeconds) {
        _fallenInternal = true;
        // False hands the body over to the ragdoll; true, further down, gives it back to the
        // animation.
        ragdoll.SetAllBoneActive(false);
        // A shove at the chest, so it topples instead of folding straight down.
        if (engine::Transform* spine =
                _characterInternal->GetBoneTransform(engine::HumanBone::Spine)) {
            if (auto* body = spine->sceneObject().GetComponent<engine::RigidBody>()) {
                body->SetVelocity({2.5f, 0, 0});
            }
        }
    } else if (_fallenInternal && _clockInternal >= _standSeconds + _fallSeconds) {
        _fallenInternal = false;
        _clockInternal = 0;
        ragdoll.SetAllBoneActive(true);
    }
}

void RagdollShowcase::VisitFields(engine::FieldVisitor& v) {
    v("_characterPrefab", _characterPrefab);
    v("_standSeconds", _standSeconds);
    v("_fallSeconds", _fallSeconds);
}

void BallDropper::OnFrame() {
    engine::Transform& parent = *_ballParent;
    // Backwards, so that a ball removed from the child list does not shift the ones still to be
    // visited.
    for (int i = parent.childCount() - 1; i >= 0; --i) {
        engine::Transform& ball = parent.GetChild(i);
        if (ball.position().y < _floor) world().Destroy(ball.sceneObject());
    }
    _untilNextInternal -= world().time().deltaTime;
    if (_untilNextInternal > 0) return;
    _untilNextInternal = _interval;
    engine::SceneObject& ball = world().CreateObject("Ball", &parent);
    const float sweep[] = {-1.2f, 0.f, 1.2f, 0.6f, -0.6f};
    // Five drop positions in turn; the sixth ball is back at x = -1.2.
    ball.transform().SetPosition({sweep[_droppedInternal % 5], _dropHeight, 0});
    ball.transform().SetLocalScale(engine::Vec3(0.5f));
    if (_solid) {
        ball.AddComponent<engine::SphereCollider>();
        ball.AddComponent<engine::RigidBody>();
    } else {
        auto& shape = ball.AddComponent<engine::EdgeCollider2D>();
        shape.SetPoints({{0, 0}});
        shape.SetEdgeRadius(0.25f);
        ball.AddComponent<engine::RigidBody2D>();
    }
    auto& look = ball.AddComponent<engine::MeshRenderer>();
    look.SetPrimitive(engine::PrimitiveType::Sphere);
    look.SetSharedMaterial(engine::Resources::Load<engine::Material>("Showcase/Materials/Ball"));
    ++_droppedInternal;
}

void BallDropper::VisitFields(engine::FieldVisitor& v) {
    v("_ballParent", _ballParent);
    v("_interval", _interval);
    v("_dropHeight", _dropHeight);
    v("_floor", _floor);
    v("_solid", _solid);
}

// The object's origin goes straight to the point under the pointer; no grab offset is kept.
// Without a main camera, or when the ray misses the plane, it stays where it was.
void DragHandle::Follow(const engine::PointerEventData& pointer) {
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    const engine::Ray ray = camera->ScreenPointToRay(pointer.position());
    const engine::Plane plane = engine::Plane::FromPointNormal({0, 0, _planeZ}, {0, 0, -1});
    float enter = 0;
    if (plane.Raycast(ray, enter)) transform().SetPosition(ray.origin + ray.direction * enter);
}

void ArrowShowcase::VisitFields(engine::FieldVisitor& v) {
    v("_arrow", _arrow);
    v("_from", _from);
    v("_to", _to);
}

void Spinner::OnFrame() {
    const float angle = glm::radians(_degreesPerSecond * world().time().deltaTime);
    // Multiplying on the right turns about the object's own axis as already rotated. The axis is
    // normalised because angleAxis expects unit length, so `_axis` may have any length except
    // zero.
    transform().SetLocalRotation(transform().localRotation() *
                                 glm::angleAxis(angle, glm::normalize(_axis)));
}

void Spinner::VisitFields(engine::FieldVisitor& v) {
    v("_axis", _axis);
    v("_degreesPerSecond", _degreesPerSecond);
}

// Runs once, so cullers added below `_root` later get no tester from here and are not counted.
void CullingShowcase::OnFirstFrame() {
    for (Olvarn::OutOfScreen* culler :
         _root->sceneObject().GetComponentsInChildren<Olvarn::OutOfScreen>(true)) {
        culler->SetCamera(&*_tester);
        // A culler without a renderer still gets the tester but stays out of the total.
        if (auto* renderer = culler->sceneObject().GetComponent<engine::Renderer>())
            _renderersInternal.emplace_back(renderer);
    }
}

void CullingShowcase::OnAfterFrame() {
    _visibleInternal = 0;
    for (const auto& renderer : _renderersInternal) _visibleInternal += renderer->enabled();
    if (_label.IsSet())
        _label->SetText(engine::Str("drawn ", _visibleInternal, " of ", totalCount()));
}

void CullingShowcase::VisitFields(engine::FieldVisitor& v) {
    v("_tester", _tester);
    v("_root", _root);
    v("_label", _label);
}

}  // namespace Showcase
