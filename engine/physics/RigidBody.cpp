/*
 * Stores the settings of a 3D rigid body and passes motion calls on to Bullet. A changed setting
 * is only kept here and the object's colliders are marked through BodyChanged, so the Bullet body
 * takes it over at the scene's next sync. Motion calls go through DriverOf, which syncs first and
 * then returns the btRigidBody that moves the object, or null when no collider drives it.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/PhysicsScene.h"

namespace engine {
namespace {
using physics_detail::PhysicsScene;
btVector3 Bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 Glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
}  // namespace

void RigidBody::VisitFields(FieldVisitor& visitor) {
    visitor("_mass", _mass);
    visitor("_drag", _drag);
    visitor("_angularDrag", _angularDrag);
    visitor("_useGravity", _useGravity);
    visitor("_isKinematic", _isKinematic);
}

void RigidBody::OnEnabled() {
    PhysicsScene::Of(world()).BodyChanged(sceneObject());
}

void RigidBody::OnDisabled() {
    // Having no scene is accepted here: then there is no collider entry left to mark.
    if (auto* scene = world().FindSystem<PhysicsScene>()) scene->BodyChanged(sceneObject());
}

// An inactive body marks nothing; OnEnabled marks the colliders later, with the settings then in
// force.
void RigidBody::SettingsChanged() {
    if (isActiveAndEnabled()) PhysicsScene::Of(world()).BodyChanged(sceneObject());
}

void RigidBody::SetMass(float mass) {
    // Written as a negation so that NaN is refused along with zero and negative masses.
    if (!(mass > 0))
        throw InvalidArgumentError(Str("RigidBody::SetMass: expected a mass > 0, got ", mass));
    _mass = mass;
    SettingsChanged();
}

void RigidBody::SetUseGravity(bool use) {
    _useGravity = use;
    SettingsChanged();
}

void RigidBody::SetKinematic(bool kinematic) {
    if (kinematic == _isKinematic) return;
    _isKinematic = kinematic;
    SettingsChanged();
}

void RigidBody::SetDrag(float drag) {
    if (!(drag >= 0 && drag <= 1)) {
        throw InvalidArgumentError(
            Str("RigidBody::SetDrag: expected a drag in [0, 1], got ", drag));
    }
    _drag = drag;
    SettingsChanged();
}

// An active dynamic body without a driver reports the velocity still waiting for it; an inactive
// one reports zero even while one waits.
Vec3 RigidBody::velocity() const {
    if (!isActiveAndEnabled() || _isKinematic) return {0, 0, 0};
    btRigidBody* body = PhysicsScene::Of(world()).DriverOf(*this);
    return body ? Glm(body->getLinearVelocity()) : _pendingVelocityInternal;
}

void RigidBody::SetVelocity(Vec3 velocity) {
    btRigidBody* body = isActiveAndEnabled() ? PhysicsScene::Of(world()).DriverOf(*this) : nullptr;
    if (!body) {
        // Rebuild gives this to the new Bullet body and clears it; a zero counts as nothing
        // waiting.
        _pendingVelocityInternal = velocity;
        return;
    }
    if (_isKinematic) return;
    body->setLinearVelocity(Bt(velocity));
    // Bullet does not move a sleeping body, so the new velocity would have no effect without this.
    body->activate(true);
}

Vec3 RigidBody::angularVelocity() const {
    if (!isActiveAndEnabled() || _isKinematic) return {0, 0, 0};
    btRigidBody* body = PhysicsScene::Of(world()).DriverOf(*this);
    return body ? Glm(body->getAngularVelocity()) : Vec3(0, 0, 0);
}

void RigidBody::SetAngularVelocity(Vec3 velocity) {
    btRigidBody* body = isActiveAndEnabled() ? PhysicsScene::Of(world()).DriverOf(*this) : nullptr;
    if (!body || _isKinematic) return;
    body->setAngularVelocity(Bt(velocity));
    body->activate(true);
}

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
    btRigidBody* body = isActiveAndEnabled() ? PhysicsScene::Of(world()).DriverOf(*this) : nullptr;
    if (!body || _isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(Bt(force));
            break;
        case ForceMode::Impulse:
            body->applyCentralImpulse(Bt(force));
            break;
        // Bullet divides by the mass, so multiplying first cancels it: an acceleration of 5 at
        // mass 2 applies a force of 10.
        case ForceMode::Acceleration:
            body->applyCentralForce(Bt(force * _mass));
            break;
        case ForceMode::VelocityChange:
            body->applyCentralImpulse(Bt(force * _mass));
            break;
    }
    body->activate(true);
}

bool RigidBody::isSleeping() const {
    if (!isActiveAndEnabled()) return false;
    btRigidBody* body = PhysicsScene::Of(world()).DriverOf(*this);
    return body && !body->isActive();
}

void RigidBody::WakeUp() {
    btRigidBody* body = isActiveAndEnabled() ? PhysicsScene::Of(world()).DriverOf(*this) : nullptr;
    if (body) body->activate(true);
}

}  // namespace engine
