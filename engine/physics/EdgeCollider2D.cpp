/*
 * Connects the 2D edge and body components, and the static Physics2D calls, to a world's
 * Physics2DScene. An edge collider adds itself when enabled, marks itself dirty when a setter
 * changes it and removes itself when disabled. A RigidBody2D instead reports its scene object
 * through BodyChanged whenever it is enabled, disabled or given new settings. Velocity is not
 * stored in the component: it is read from and written to the Box2D body directly.
 */
#include "engine/physics/EdgeCollider2D.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/Physics2DScene.h"

namespace engine {

using physics_detail::Physics2DScene;

EdgeCollider2D::~EdgeCollider2D() = default;

void EdgeCollider2D::VisitFields(FieldVisitor& visitor) {
    visitor("_points", _points);
    visitor("_edgeRadius", _edgeRadius);
    visitor("_isTrigger", _isTrigger);
}

void EdgeCollider2D::OnEnabled() {
    Physics2DScene::Of(world()).Add(*this);
}

void EdgeCollider2D::OnDisabled() {
    if (auto* scene = world().FindSystem<Physics2DScene>()) scene->Remove(*this);
}

void EdgeCollider2D::ShapeChanged() {
    // Without an entry the new values simply wait in the fields until the collider is in a scene.
    if (_entryInternal) Physics2DScene::Of(world()).MarkDirty(*this);
}

void EdgeCollider2D::SetPoints(std::vector<Vec2> points) {
    _points = std::move(points);
    ShapeChanged();
}

void EdgeCollider2D::SetEdgeRadius(float radius) {
    // Written as a negation so that NaN is rejected too.
    if (!(radius >= 0)) {
        throw InvalidArgumentError(
            Str("EdgeCollider2D::SetEdgeRadius: expected a radius >= 0, got ", radius));
    }
    _edgeRadius = radius;
    ShapeChanged();
}

void EdgeCollider2D::SetTrigger(bool trigger) {
    _isTrigger = trigger;
    ShapeChanged();
}

void RigidBody2D::VisitFields(FieldVisitor& visitor) {
    visitor("_isKinematic", _isKinematic);
    visitor("_gravityScale", _gravityScale);
    visitor("_mass", _mass);
}

void RigidBody2D::OnEnabled() {
    Physics2DScene::Of(world()).BodyChanged(sceneObject());
}

void RigidBody2D::OnDisabled() {
    if (auto* scene = world().FindSystem<Physics2DScene>()) scene->BodyChanged(sceneObject());
}

void RigidBody2D::SettingsChanged() {
    // A disabled body has nothing to update yet; OnEnabled reports the object later, with the
    // fields as they are then.
    if (isActiveAndEnabled()) Physics2DScene::Of(world()).BodyChanged(sceneObject());
}

void RigidBody2D::SetKinematic(bool kinematic) {
    _isKinematic = kinematic;
    SettingsChanged();
}

void RigidBody2D::SetGravityScale(float scale) {
    _gravityScale = scale;
    SettingsChanged();
}

void RigidBody2D::SetMass(float mass) {
    // Zero is refused as well as negative values and NaN, and the old mass is kept.
    if (!(mass > 0))
        throw InvalidArgumentError(Str("RigidBody2D::SetMass: expected a mass > 0, got ", mass));
    _mass = mass;
    SettingsChanged();
}

Vec2 RigidBody2D::velocity() const {
    if (!isActiveAndEnabled() || _isKinematic) return {0, 0};
    b2Body* body = Physics2DScene::Of(world()).BodyOf(*this);
    if (!body) return {0, 0};
    const b2Vec2 v = body->GetLinearVelocity();
    return {v.x, v.y};
}

void RigidBody2D::SetVelocity(Vec2 velocity) {
    // The velocity is dropped, not remembered, when the body is disabled, kinematic or has no
    // Box2D body, so set it after enabling.
    b2Body* body = isActiveAndEnabled() ? Physics2DScene::Of(world()).BodyOf(*this) : nullptr;
    if (!body || _isKinematic) return;
    body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
    // Box2D does not move sleeping bodies, so the body is woken explicitly, even for a zero
    // velocity.
    body->SetAwake(true);
}

// The static calls act on World::Current(), whereas the components use the world they belong to.
bool Physics2D::Raycast(Vec2 origin, Vec2 direction, RaycastHit2D& hit, float maxDistance,
                        std::uint32_t mask) {
    return Physics2DScene::Of(World::Current()).Raycast(origin, direction, hit, maxDistance, mask);
}

Vec2 Physics2D::gravity() {
    return Physics2DScene::Of(World::Current()).gravity();
}

void Physics2D::SetGravity(Vec2 gravity) {
    Physics2DScene::Of(World::Current()).SetGravity(gravity);
}

}  // namespace engine
