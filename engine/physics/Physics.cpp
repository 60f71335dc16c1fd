/*
 * Provides the static 3D physics interface and registers the module's component types. The class
 * holds no state in the code here: queries, gravity and step settings are forwarded to
 * PhysicsScene::Current(), so their effect depends on which scene is current at the time of the
 * call. CollidersOf is the exception, as it takes its world from the caller.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/Joints.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/internal/PhysicsScene.h"

namespace engine {

using physics_detail::PhysicsScene;

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                      TriggerHandling triggers) {
    return PhysicsScene::Current().Raycast(ray, hit, maxDistance, mask, triggers);
}

int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance,
                        LayerMask mask, TriggerHandling triggers) {
    return PhysicsScene::Current().RaycastAll(ray, out, maxDistance, mask, triggers);
}

int Physics::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask,
                        std::vector<Collider*>& out, TriggerHandling triggers) {
    return PhysicsScene::Current().OverlapBox(center, halfExtents, rotation, mask, out, triggers);
}

Vec3 Physics::gravity() {
    return PhysicsScene::Current().gravity();
}

void Physics::SetGravity(Vec3 gravity) {
    PhysicsScene::Current().SetGravity(gravity);
}

int Physics::maxStepsPerFrame() {
    return PhysicsScene::Current().maxStepsPerFrame();
}

void Physics::SetMaxStepsPerFrame(int steps) {
    // Checked before the scene is looked up, so a rejected value changes nothing.
    if (steps < 1) {
        throw InvalidArgumentError(
            Str("Physics::SetMaxStepsPerFrame: expected at least 1, got ", steps));
    }
    PhysicsScene::Current().SetMaxStepsPerFrame(steps);
}

void Physics::SyncTransforms() {
    PhysicsScene::Current().Sync();
}

void Physics::CollidersOf(World& world, std::vector<Collider*>& out) {
    // Uses the given world's scene, so it can list colliders of a world that is not the current
    // one.
    PhysicsScene::Of(world).Colliders(out);
}

// Covers the concrete components of both the 3D and the 2D side; the bases Collider and Joint are
// left out. A new component type in this module needs its own line here to be registered with the
// others.
void RegisterPhysicsTypes() {
    ComponentTypes::Register<BoxCollider>();
    ComponentTypes::Register<SphereCollider>();
    ComponentTypes::Register<CapsuleCollider>();
    ComponentTypes::Register<MeshCollider>();
    ComponentTypes::Register<RigidBody>();
    ComponentTypes::Register<FixedJoint>();
    ComponentTypes::Register<HingeJoint>();
    ComponentTypes::Register<ConeTwistJoint>();
    ComponentTypes::Register<EdgeCollider2D>();
    ComponentTypes::Register<RigidBody2D>();
}

}  // namespace engine
