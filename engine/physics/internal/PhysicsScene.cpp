/*
 * Mirrors one world's 3D colliders and joints into Bullet, answers queries on them and runs the
 * fixed steps. Adding or marking only records work; Sync does the building, colliders before
 * joints, because a joint needs finished bodies. Queries sync first. A step syncs, simulates,
 * writes poses back to the transforms, compares the touching pairs with those of the step before,
 * and calls the hooks last. An entry is reached from its collider through _entryInternal and from
 * its Bullet object through the user pointer, so it must keep its address.
 */
#include "engine/physics/internal/PhysicsScene.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/internal/IndexedEntries.h"

namespace engine::physics_detail {
namespace {

btVector3 Bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 Glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion Bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
// The argument order changes here: glm's constructor takes w first, while Bullet's takes it last.
Quat Glm(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// Also null for a Bullet object without a user pointer, such as the probe of OverlapBox;
// OverlapCollector finds the scene's side of a contact that way.
ColliderEntry* EntryOf(const btCollisionObject* object) {
    return object ? static_cast<ColliderEntry*>(object->getUserPointer()) : nullptr;
}

bool Passes(const ColliderEntry& entry, LayerMask mask, TriggerHandling triggers) {
    if (triggers == TriggerHandling::Ignore && entry.trigger) return false;
    // Each layer has one mask bit: mask 5 (binary 101) lets layers 0 and 2 through, while for
    // layer 1 the shift gives 2, whose lowest bit is 0.
    return (mask >> entry.collider->sceneObject().layer()) & 1u;
}

// Which pairs the narrow phase looks at: a trigger needs a body on one side; a collision needs a
// dynamic body on one side. Everything else (static against static, ...) never meets.
class PairFilter final : public btOverlapFilterCallback {
public:
    // Once installed, Bullet asks this instead of comparing collision groups. The body field is
    // also set for kinematic colliders, so a kinematic trigger meets a static collider, while two
    // solid ones of these kinds stay apart.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ColliderEntry* a = EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const ColliderEntry* b = EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return false;
        if (&a->collider->sceneObject() == &b->collider->sceneObject()) return false;
        if (a->trigger || b->trigger) return a->body || b->body;
        return a->dynamic || b->dynamic;
    }
};

// The slot is in the upper half, the generation in the lower: slot 3, generation 2 gives 3 * 2^32
// + 2. The key belongs to the collider and not to its Bullet object, so a rebuild between two
// steps does not by itself end a contact.
std::uint64_t KeyOf(const Collider& collider) {
    return (std::uint64_t{collider.slotIndex()} << 32) | collider.slotGeneration();
}

// Query callbacks share the filter on layers and triggers.
struct ClosestRay final : btCollisionWorld::ClosestRayResultCallback {
    ClosestRay(const btVector3& from, const btVector3& to, LayerMask mask, TriggerHandling triggers)
        : ClosestRayResultCallback(from, to), layerMask(mask), triggerHandling(triggers) {}
    // Replaces Bullet's group test. Objects without an entry are refused, which is why Raycast can
    // use the entry of a hit without a null check.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* entry =
            EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return entry && Passes(*entry, layerMask, triggerHandling);
    }
    LayerMask layerMask;
    TriggerHandling triggerHandling;
};

template <class Hits>
struct AllRays final : btCollisionWorld::RayResultCallback {
    AllRays(Hits& out, LayerMask mask, TriggerHandling triggers)
        : hits(out), layerMask(mask), triggerHandling(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* entry =
            EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return entry && Passes(*entry, layerMask, triggerHandling);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorld) override {
        // Bullet may give the normal in the object's own space; the object's rotation then brings
        // it into the world.
        const btCollisionObject* object = result.m_collisionObject;
        const btVector3 normal =
            normalInWorld ? result.m_hitNormalLocal
                          : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        hits.push_back({EntryOf(object), result.m_hitFraction, Glm(normal)});
        m_collisionObject = object;
        // Nothing here lowers m_closestHitFraction, so it stays at its initial 1 and no hit
        // shortens the ray.
        return m_closestHitFraction;  // keep looking along the whole ray
    }
    Hits& hits;
    LayerMask layerMask;
    TriggerHandling triggerHandling;
};

struct OverlapCollector final : btCollisionWorld::ContactResultCallback {
    OverlapCollector(std::vector<Collider*>& out, LayerMask mask, TriggerHandling triggers)
        : found(out), layerMask(mask), triggerHandling(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* entry =
            EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return entry && Passes(*entry, layerMask, triggerHandling);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Touching faces are not an overlap: shared faces of neighbouring cells stay apart.
        if (point.getDistance() > -1e-4f) return 0;
        // The probe can be on either side of the contact; the side that has an entry is the
        // collider found.
        const ColliderEntry* entry = EntryOf(a->getCollisionObject());
        if (!entry) entry = EntryOf(b->getCollisionObject());
        // One collider can give several contact points, so it is looked up before being added.
        if (entry && std::find(found.begin(), found.end(), entry->collider) == found.end()) {
            found.push_back(entry->collider);
        }
        return 0;
    }
    std::vector<Collider*>& found;
    LayerMask layerMask;
    TriggerHandling triggerHandling;
};

// The last world asked for on this thread, with its scene. Worlds are compared by address, so the
// destructor clears the pair; otherwise a new world at the same address would be given the
// destroyed scene.
thread_local World* g_cachedWorld = nullptr;
thread_local PhysicsScene* g_cachedScene = nullptr;

}  // namespace

// The Bullet world keeps plain pointers to the dispatcher, broadphase, solver, configuration and
// pair filter, so these must be made before it and outlive it.
PhysicsScene::PhysicsScene(World& world)
    : _owner(world),
      _configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      _dispatcher(std::make_unique<btCollisionDispatcher>(_configuration.get())),
      _broadphase(std::make_unique<btDbvtBroadphase>()),
      _solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      _pairFilter(std::make_unique<PairFilter>()),
      _world(std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(),
                                                       _solver.get(), _configuration.get())) {
    _world->setGravity(Bt(_gravity));
    _world->getPairCache()->setOverlapFilterCallback(_pairFilter.get());
    // Static colliders only move through Sync, which updates their boxes itself.
    _world->setForceUpdateAllAabbs(false);
    world.AddFrameStep(FramePhase::FixedPhysics, [this] { FixedPhase(); });
}

// Joints are taken out before the bodies they refer to. Clearing _entryInternal makes later Remove
// and MarkDirty calls on these colliders and joints return at once.
PhysicsScene::~PhysicsScene() {
    for (auto& joint : _joints) {
        if (joint->constraint) _world->removeConstraint(joint->constraint.get());
        joint->joint->_entryInternal = nullptr;
    }
    for (auto& entry : _entries) {
        RemoveFromWorld(*entry);
        entry->collider->_entryInternal = nullptr;
    }
    if (g_cachedScene == this) {
        g_cachedScene = nullptr;
        g_cachedWorld = nullptr;
    }
}

PhysicsScene& PhysicsScene::Current() {
    World& world = World::Current();
    if (g_cachedWorld != &world || !g_cachedScene) {
        g_cachedScene = &world.System<PhysicsScene>();
        g_cachedWorld = &world;
    }
    return *g_cachedScene;
}

// Adding twice does nothing. The Bullet object is made at the next Sync.
void PhysicsScene::Add(Collider& collider) {
    if (collider._entryInternal) return;
    auto entry = std::make_unique<ColliderEntry>();
    entry->collider = &collider;
    entry->index = _entries.size();
    collider._entryInternal = entry.get();
    _entries.push_back(std::move(entry));
    _anyDirty = true;
}

void PhysicsScene::Remove(Collider& collider) {
    ColliderEntry* entry = collider._entryInternal;
    if (!entry) return;
    // The Bullet object has to leave the world before its entry is freed, since its user pointer
    // refers to the entry. The entry that SwapRemove moves into the gap keeps its address, so its
    // own links stay valid.
    RemoveFromWorld(*entry);
    collider._entryInternal = nullptr;
    SwapRemove(_entries, entry->index);
}

void PhysicsScene::MarkDirty(Collider& collider) {
    if (!collider._entryInternal) return;
    collider._entryInternal->dirty = true;
    _anyDirty = true;
}

// Marks each collider of the object, not just the driving one: the others take their body, and so
// whether they are static or kinematic, from the same component.
void PhysicsScene::BodyChanged(const SceneObject& object) {
    for (const auto& component : object.components()) {
        if (auto* collider = dynamic_cast<Collider*>(component.get())) MarkDirty(*collider);
    }
}

void PhysicsScene::Add(Joint& joint) {
    if (joint._entryInternal) return;
    auto entry = std::make_unique<JointEntry>();
    entry->joint = &joint;
    entry->index = _joints.size();
    joint._entryInternal = entry.get();
    _joints.push_back(std::move(entry));
    _anyDirty = true;
}

void PhysicsScene::Remove(Joint& joint) {
    JointEntry* entry = joint._entryInternal;
    if (!entry) return;
    // The Bullet world does not own the constraint, so it must let go of it before the entry
    // destroys it.
    if (entry->constraint) _world->removeConstraint(entry->constraint.get());
    joint._entryInternal = nullptr;
    SwapRemove(_joints, entry->index);
}

void PhysicsScene::MarkDirty(Joint& joint) {
    if (!joint._entryInternal) return;
    joint._entryInternal->dirty = true;
    _anyDirty = true;
}

void PhysicsScene::SetGravity(Vec3 gravity) {
    _gravity = gravity;
    _world->setGravity(Bt(gravity));
    // Bullet hands new world gravity to active bodies only. This loop reaches sleeping ones too
    // and wakes them, so that a body at rest reacts to the change.
    for (auto& entry : _entries) {
        if (entry->dynamic && entry->body->useGravity()) {
            entry->object->setGravity(Bt(gravity));
            entry->object->activate();
        }
    }
}

// Returns at once when nothing was marked and no transform changed anywhere. Otherwise each entry
// is either rebuilt or, when its world version differs, given its new pose.
void PhysicsScene::Sync() {
    const std::uint64_t global = Transform::globalChangeCount();
    if (!_anyDirty && global == _syncedGlobalChange) return;
    _syncedGlobalChange = global;
    // Cleared before the loops, because a rebuild that drops a joint sets it again; clearing it
    // afterwards would lose that mark.
    _anyDirty = false;
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        ColliderEntry& entry = *_entries[i];
        if (entry.dirty) {
            Rebuild(entry);
            continue;
        }
        const std::uint64_t worldVersion = entry.collider->transform().worldVersion();
        if (worldVersion != entry.worldVersion) ApplyPose(entry, worldVersion);
    }
    for (auto& joint : _joints) {
        // A joint without a constraint is tried again on each full pass, so it appears once both
        // of its bodies exist.
        if (joint->dirty || !joint->constraint) BuildJoint(*joint);
    }
}

// Undoes what Rebuild made, in order of dependence: constraints refer to the body, the body to its
// shape, and a mesh shape to its array. Does nothing for an entry that has no Bullet object.
void PhysicsScene::RemoveFromWorld(ColliderEntry& entry) {
    if (!entry.object) return;
    DropJointsOf(entry);
    // Bodies resting on it wake up, so nothing sleeps in mid-air once it is gone.
    for (int i = 0; i < _dispatcher->getNumManifolds(); ++i) {
        // Must run before removeRigidBody, which throws away the contact manifolds that name the
        // neighbours.
        btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* other =
            manifold->getBody0() == entry.object.get()   ? manifold->getBody1()
            : manifold->getBody1() == entry.object.get() ? manifold->getBody0()
                                                         : nullptr;
        if (other) const_cast<btCollisionObject*>(other)->activate(true);
    }
    _world->removeRigidBody(entry.object.get());
    entry.object.reset();
    entry.shape.reset();
    entry.meshArray.reset();
}

// Makes the Bullet object anew from the collider and its rigid body. Called from Sync, directly or
// through ApplyPose, so the joints it marks at the end are built in the same pass.
void PhysicsScene::Rebuild(ColliderEntry& entry) {
    Collider& collider = *entry.collider;
    Vec3 pendingVelocity{0, 0, 0};
    Vec3 pendingAngular{0, 0, 0};
    // The old object is about to be destroyed; saving its motion lets a moving body change its
    // mass or drag without stopping.
    if (entry.object && entry.dynamic) {
        pendingVelocity = Glm(entry.object->getLinearVelocity());
        pendingAngular = Glm(entry.object->getAngularVelocity());
    }
    RemoveFromWorld(entry);
    entry.dirty = false;

    const ColliderShape description = collider.shape();
    const Transform& transform = collider.transform();
    const Vec3 scale = glm::abs(transform.lossyScale());
    // Kept with its signs, unlike the scale used for sizes, because ApplyPose compares it with the
    // transform's scale to notice a change.
    entry.builtScale = transform.lossyScale();
    entry.center = description.center;
    entry.trigger = collider.isTrigger();
    entry.velocityBeforeStep = Vec3(0, 0, 0);

    switch (description.kind) {
        case ColliderShape::Kind::Box: {
            const Vec3 half = glm::abs(description.size) * scale * 0.5f;
            auto box = std::make_unique<btBoxShape>(Bt(half));
            // The margin may take at most half of the thinnest side. With half extents 1, 0.5 and
            // 0.05 it is at most 0.025, and the core set below is smaller than the box by just
            // that margin on each axis.
            const float smallest = std::min({half.x, half.y, half.z});
            box->setMargin(std::min(box->getMargin(), smallest * 0.5f));
            // The box keeps its exact size whatever the margin.
            box->setImplicitShapeDimensions(Bt(half) - btVector3(1, 1, 1) * box->getMargin());
            entry.shape = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere: {
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
            // 2, 3) becomes 1.5.
            const float radius =
                std::abs(description.radius) * std::max({scale.x, scale.y, scale.z});
            entry.shape = std::make_unique<btSphereShape>(radius);
            break;
        }
        case ColliderShape::Kind::Capsule: {
            const int axis = description.direction;
            float across = 0;
            // The radius follows the larger scale of the two axes across the capsule.
            for (int i = 0; i < 3; ++i) {
                if (i != axis) across = std::max(across, scale[i]);
            }
            const float radius = std::abs(description.radius) * across;
            // Bullet counts a capsule's length between the centres of its caps, while height
            // covers the caps as well. Radius 0.5 and height 2 leave 1; with both cross axes
            // scaled by 2 the radius is 1 and the length 0, a plain sphere. The clamp covers
            // heights below the diameter.
            const float length =
                std::max(0.f, std::abs(description.height) * scale[axis] - 2 * radius);
            if (axis == 0)
                entry.shape = std::make_unique<btCapsuleShapeX>(radius, length);
            else if (axis == 2)
                entry.shape = std::make_unique<btCapsuleShapeZ>(radius, length);
            else
                entry.shape = std::make_unique<btCapsuleShape>(radius, length);
            break;
        }
        case ColliderShape::Kind::Mesh: {
            const CollisionMesh* mesh = description.mesh;
            // Without one full triangle no shape is made, and the entry stays out of the Bullet
            // world.
            if (!mesh || mesh->indices.size() < 3) break;
            // Bullet reads the vertices and indices in place, so the mesh data must neither move
            // nor go away while the shape exists. Leftover indices are ignored: 7 indices make 2
            // triangles.
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(mesh->indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->indices.data());
            part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
            part.m_numVertices = static_cast<int>(mesh->vertices.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
            part.m_vertexStride = sizeof(Vec3);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            entry.meshArray = std::make_unique<btTriangleIndexVertexArray>();
            entry.meshArray->addIndexedMesh(part, PHY_INTEGER);
            auto shape = std::make_unique<btBvhTriangleMeshShape>(entry.meshArray.get(), true);
            // Uses the signed scale, so a mirrored object gets a mirrored mesh; the sizes of the
            // other shapes need the absolute one.
            shape->setLocalScaling(Bt(transform.lossyScale()));
            entry.shape = std::move(shape);
            break;
        }
    }
    if (!entry.shape) {
        // Records the version so that later passes leave the shapeless entry alone until it is
        // marked or its transform changes.
        entry.worldVersion = transform.worldVersion();
        return;
    }

    RigidBody* body = collider.sceneObject().GetComponent<RigidBody>();
    if (body && !body->isActiveAndEnabled()) body = nullptr;
    // Stays true if the loop finds no enabled collider; otherwise the first enabled one in
    // component order decides.
    bool first = true;
    if (body) {
        // The body simulates its object's first collider in the world; others follow the object.
        for (const auto& component : collider.sceneObject().components()) {
            auto* other = dynamic_cast<Collider*>(component.get());
            if (!other || !other->isActiveAndEnabled()) continue;
            first = other == &collider;
            break;
        }
    }
    const bool mesh = description.kind == ColliderShape::Kind::Mesh;
    if (body && !body->isKinematic() && first && mesh) {
        LogWarning(Str("MeshCollider on '", collider.sceneObject().name(),
                       "': a mesh cannot be simulated; its rigid body moves it as kinematic"));
    }
    // Set for following colliders too. A body without dynamic therefore means an object that is
    // moved by its transform, and the pair filter and the flags below rely on that.
    entry.body = body;
    entry.dynamic = body && !body->isKinematic() && first && !mesh;

    // Bullet treats mass 0 as immovable, which static and kinematic objects need.
    const float mass = entry.dynamic ? body->mass() : 0.f;
    btVector3 inertia(0, 0, 0);
    if (entry.dynamic) entry.shape->calculateLocalInertia(mass, inertia);
    // No motion state is given, so poses pass directly through the world transform: ApplyPose
    // writes it and WriteBack reads it.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, entry.shape.get(), inertia);
    info.m_friction = 0.6f;
    if (body) {
        info.m_linearDamping = body->drag();
        info.m_angularDamping = body->_angularDrag;
    }
    entry.object = std::make_unique<btRigidBody>(info);
    btRigidBody& object = *entry.object;
    object.setUserPointer(&entry);
    int flags = object.getCollisionFlags();
    // Contacts with a trigger are still found, which the trigger hooks need, but the solver does
    // not push anything apart for them.
    if (entry.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (body && !entry.dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    object.setCollisionFlags(flags);
    // A kinematic object that fell asleep would no longer take part in contacts when its transform
    // moves it, so it is kept awake.
    if (body && !entry.dynamic) object.setActivationState(DISABLE_DEACTIVATION);
    // builtScale was just taken from the same transform, so this sets the pose and does not lead
    // back into a rebuild. The object has no broadphase handle yet; addRigidBody makes its box
    // from the pose set here.
    ApplyPose(entry, transform.worldVersion());
    // Makes the previous pose equal to the current one, so the first step does not see the
    // placement as a fast movement from the origin.
    object.setInterpolationWorldTransform(object.getWorldTransform());
    _world->addRigidBody(&object);
    // Has to follow addRigidBody, which gives a movable body the world's gravity and would
    // overwrite a value set earlier.
    if (entry.dynamic) {
        if (body->useGravity()) {
            object.setGravity(Bt(_gravity));
        } else {
            // The flag keeps Bullet from handing this body gravity when the world's gravity
            // changes later.
            object.setFlags(object.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            object.setGravity(btVector3(0, 0, 0));
        }
        // A velocity set while there was no Bullet body wins over the one saved from the old
        // object, and is used up here. The saved angular velocity is kept either way.
        if (body->_pendingVelocityInternal != Vec3(0, 0, 0)) {
            pendingVelocity = body->_pendingVelocityInternal;
            body->_pendingVelocityInternal = Vec3(0, 0, 0);
        }
        object.setLinearVelocity(Bt(pendingVelocity));
        object.setAngularVelocity(Bt(pendingAngular));
    }
    // The joints were possibly tied to the old object or waiting for this one; Sync builds them
    // after its collider loop.
    for (auto& joint : _joints) joint->dirty = true;
}

// Moves the Bullet object to the collider's transform. Scale is built into the shape, so a changed
// scale needs a full rebuild instead.
void PhysicsScene::ApplyPose(ColliderEntry& entry, std::uint64_t worldVersion) {
    const Transform& transform = entry.collider->transform();
    if (transform.lossyScale() != entry.builtScale) {
        entry.dirty = true;
        Rebuild(entry);
        return;
    }
    entry.worldVersion = worldVersion;
    if (!entry.object) return;
    // The shape is centred on the Bullet object's origin, so the pose sits at the collider's
    // centre and not at the object's. WriteBack takes the same offset off again.
    btTransform pose(Bt(transform.rotation()), Bt(transform.TransformPoint(entry.center)));
    btRigidBody& object = *entry.object;
    object.setWorldTransform(pose);
    // Objects with a body keep their former interpolation pose, from which Bullet works out a
    // kinematic velocity: a move of 0.1 during a step of 0.02 counts as 5 units per second.
    // Colliders without a body must not gain such a velocity.
    if (!entry.body) object.setInterpolationWorldTransform(pose);
    if (entry.dynamic) object.activate(true);
    // An object that is not in the world yet, as during a rebuild, has no box to update.
    if (object.getBroadphaseHandle()) _world->updateSingleAabb(&object);
}

// A dynamic body is driven by its one dynamic collider, a kinematic one by its first built
// collider in component order. The result is null if no collider is built, or if a body meant to
// be dynamic has a mesh as its first collider.
ColliderEntry* PhysicsScene::EntryDrivenBy(const RigidBody& body) const {
    for (const auto& component : body.sceneObject().components()) {
        auto* collider = dynamic_cast<Collider*>(component.get());
        if (!collider || !collider->_entryInternal) continue;
        ColliderEntry* entry = collider->_entryInternal;
        if (entry->object && entry->body == &body && (entry->dynamic || body.isKinematic())) {
            return entry;
        }
    }
    return nullptr;
}

// The pointer holds only until the next rebuild destroys the object, so callers fetch it anew for
// each call.
btRigidBody* PhysicsScene::DriverOf(const RigidBody& body) {
    Sync();
    ColliderEntry* entry = EntryDrivenBy(body);
    return entry ? entry->object.get() : nullptr;
}

// A constraint refers to its two bodies directly and must not outlive either. The joint is marked,
// so a later pass makes it again if both bodies are there.
void PhysicsScene::DropJointsOf(const ColliderEntry& entry) {
    for (auto& joint : _joints) {
        if (!joint->constraint) continue;
        btTypedConstraint& c = *joint->constraint;
        if (&c.getRigidBodyA() == entry.object.get() || &c.getRigidBodyB() == entry.object.get()) {
            _world->removeConstraint(&c);
            joint->constraint.reset();
            joint->dirty = true;
            _anyDirty = true;
        }
    }
}

// Makes the Bullet constraint for a joint, or leaves it without one while a body is missing.
// Clearing dirty before those early returns is harmless, because Sync also retries joints that
// have no constraint.
void PhysicsScene::BuildJoint(JointEntry& entry) {
    if (entry.constraint) {
        _world->removeConstraint(entry.constraint.get());
        entry.constraint.reset();
    }
    entry.dirty = false;
    Joint& joint = *entry.joint;
    auto* own = joint.sceneObject().GetComponent<RigidBody>();
    ColliderEntry* a = own ? EntryDrivenBy(*own) : nullptr;
    if (!a) return;  // made once the body reaches the world
    ColliderEntry* b = nullptr;
    // Having no connected body ties the joint to the world. One that is set but gone or not yet
    // built is different: the joint then waits and is not pinned to the world.
    if (joint.connectedBody().IsSet()) {
        RigidBody* other = joint.connectedBody().get();
        b = other ? EntryDrivenBy(*other) : nullptr;
        if (!b) return;
    }
    btRigidBody& bodyA = *a->object;
    btRigidBody& bodyB = b ? *b->object : btTypedConstraint::getFixedBody();
    const Transform& transform = joint.transform();
    Vec3 localAxis{1, 0, 0};
    if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) localAxis = hinge->axis();
    if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) localAxis = cone->twistAxis();
    // The joint frame's x axis is the hinge or twist axis, fixed in the joint's object.
    const Quat localFrame = glm::rotation(kRight, glm::normalize(localAxis));
    // For a hinge axis of (0, 1, 0), localFrame is a quarter turn about z that carries x onto y;
    // the object's rotation then carries it into the world.
    const btTransform worldFrame(Bt(glm::normalize(transform.rotation() * localFrame)),
                                 Bt(transform.TransformPoint(joint.anchor())));
    // The other side's frame is taken once, in the pose the bodies had then, and kept in the
    // connected object's space (or the world's): rebuilding a body (a ragdoll bone turned
    // kinematic, say) must not move the joint's rest pose.
    const Transform* other = b ? &b->collider->transform() : nullptr;
    // For a connected object at (0, 2, 0), unturned and unscaled, a joint at (0, 3, 0) is stored
    // as (0, 1, 0). If the object later stands at (5, 2, 0), the frame is found again at (5, 3,
    // 0).
    if (!joint._connectedFrameTakenInternal) {
        const Vec3 position = Glm(worldFrame.getOrigin());
        const Quat rotation = Glm(worldFrame.getRotation());
        joint._connectedAnchorInternal = other ? other->InverseTransformPoint(position) : position;
        joint._connectedRotationInternal =
            other ? glm::normalize(glm::inverse(other->rotation()) * rotation) : rotation;
        joint._connectedFrameTakenInternal = true;
    }
    const btTransform otherFrame =
        other
            ? btTransform(Bt(glm::normalize(other->rotation() * joint._connectedRotationInternal)),
                          Bt(other->TransformPoint(joint._connectedAnchorInternal)))
            : btTransform(Bt(joint._connectedRotationInternal), Bt(joint._connectedAnchorInternal));
    // Bullet wants each frame relative to its body, whose origin is the collider's centre, so it
    // is taken from the body's pose and not from the object's transform. The fixed body stands at
    // the origin, so its frame stays in world space.
    const btTransform frameA = bodyA.getWorldTransform().inverse() * worldFrame;
    const btTransform frameB = bodyB.getWorldTransform().inverse() * otherFrame;

    if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) {
        // Hinge frames turn about their z axis: rotate x onto z.
        const btTransform toZ(btQuaternion(btVector3(0, 1, 0), -SIMD_HALF_PI));
        // toZ is multiplied on the right and has no offset, so both frames turn in place and the
        // anchor does not move.
        auto constraint =
            std::make_unique<btHingeConstraint>(bodyA, bodyB, frameA * toZ, frameB * toZ);
        if (hinge->useLimits()) {
            constraint->setLimit(glm::radians(hinge->lowerLimit()),
                                 glm::radians(hinge->upperLimit()));
        }
        entry.constraint = std::move(constraint);
    } else if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) {
        auto constraint = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, frameA, frameB);
        const float swing = glm::radians(cone->swingLimit());
        // The same limit for both swing directions gives a round cone; a limit of 30 degrees
        // becomes about 0.524 radians.
        constraint->setLimit(swing, swing, glm::radians(cone->twistLimit()));
        entry.constraint = std::move(constraint);
    } else {
        entry.constraint = std::make_unique<btFixedConstraint>(bodyA, bodyB, frameA, frameB);
    }
    // The second argument switches off collisions between the two joined bodies, which often
    // overlap at the joint.
    _world->addConstraint(entry.constraint.get(), true);
    bodyA.activate(true);
}

Bounds PhysicsScene::BoundsOf(const Collider& collider) {
    Sync();
    const ColliderEntry* entry = collider._entryInternal;
    // A collider without a Bullet object gets an empty box at its object's position.
    if (!entry || !entry->object) return Bounds{collider.transform().position(), Vec3(0, 0, 0)};
    btVector3 min, max;
    entry->shape->getAabb(entry->object->getWorldTransform(), min, max);
    return Bounds::FromMinMax(Glm(min), Glm(max));
}

bool PhysicsScene::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                           TriggerHandling triggers) {
    // Cutting the length first keeps the default infinity out of the end point below, where it
    // would leave no usable ray.
    const float length = std::min(maxDistance, Physics::kMaxRayLength);
    const float directionLength = glm::length(ray.direction);
    // The negated tests refuse NaN as well as a negative length or a zero direction; hit is left
    // as it was.
    if (!(length >= 0) || !(directionLength > 0)) return false;
    Sync();
    const Vec3 direction = ray.direction / directionLength;
    const btVector3 from = Bt(ray.origin);
    const btVector3 to = Bt(ray.origin + direction * length);
    ClosestRay callback(from, to, mask, triggers);
    _world->rayTest(from, to, callback);
    if (!callback.hasHit()) return false;
    const ColliderEntry* entry = EntryOf(callback.m_collisionObject);
    hit.collider = entry->collider;
    // Bullet's fraction covers the cut length, so that is the factor: 0.25 on a 40 unit ray is a
    // distance of 10.
    hit.distance = callback.m_closestHitFraction * length;
    hit.point = ray.origin + direction * hit.distance;
    hit.normal = glm::normalize(Glm(callback.m_hitNormalWorld));
    return true;
}

int PhysicsScene::RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance,
                             LayerMask mask, TriggerHandling triggers) {
    out.clear();
    const float length = std::min(maxDistance, Physics::kMaxRayLength);
    const float directionLength = glm::length(ray.direction);
    if (!(length >= 0) || !(directionLength > 0)) return 0;
    Sync();
    const Vec3 direction = ray.direction / directionLength;
    const btVector3 from = Bt(ray.origin);
    const btVector3 to = Bt(ray.origin + direction * length);
    _rayHits.clear();
    // Collects into a member list, which keeps its storage from one call to the next.
    AllRays<std::vector<RayHitInternal>> callback(_rayHits, mask, triggers);
    _world->rayTest(from, to, callback);
    // Sorting comes before dropping repeats, so the first hit kept for a collider is its nearest.
    // Hits A 0.5, B 0.2 and A 0.3 on a 10 unit ray come out as B at 2 and A at 3.
    std::sort(
        _rayHits.begin(), _rayHits.end(),
        [](const RayHitInternal& x, const RayHitInternal& y) { return x.fraction < y.fraction; });
    for (const RayHitInternal& found : _rayHits) {
        // A mesh may report several triangles: each collider once, at its nearest hit.
        const bool seen = std::any_of(out.begin(), out.end(), [&](const RaycastHit& h) {
            return h.collider == found.entry->collider;
        });
        if (seen) continue;
        RaycastHit hit;
        hit.collider = found.entry->collider;
        hit.distance = found.fraction * length;
        hit.point = ray.origin + direction * hit.distance;
        hit.normal = glm::normalize(found.normal);
        out.push_back(hit);
    }
    return static_cast<int>(out.size());
}

int PhysicsScene::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask,
                             std::vector<Collider*>& out, TriggerHandling triggers) {
    out.clear();
    Sync();
    // Negative half extents are read as their absolute value, and the margin is handled as for box
    // colliders in Rebuild, so a thin query box keeps its exact size.
    const Vec3 half = glm::abs(halfExtents);
    btBoxShape box(Bt(half));
    box.setMargin(std::min(box.getMargin(), std::min({half.x, half.y, half.z}) * 0.5f));
    box.setImplicitShapeDimensions(Bt(half) - btVector3(1, 1, 1) * box.getMargin());
    // The probe lives on the stack, is never added to the world, and has no user pointer, by which
    // the collector tells it from a collider.
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(btTransform(Bt(glm::normalize(rotation)), Bt(center)));
    OverlapCollector callback(out, mask, triggers);
    _world->contactTest(&probe, callback);
    return static_cast<int>(out.size());
}

void PhysicsScene::FixedPhase() {
    const Time& time = _owner.time();
    const float dt = time.fixedDeltaTime;
    if (!(dt > 0)) return;
    // With dt 0.02, a frame of 0.05 and 0.01 left from before, three steps run. If the cap stops
    // the loop first, the time left over is cleared below, so one slow frame does not make the
    // next ones slow too.
    _accumulator += time.deltaTime;
    int steps = 0;
    // A small tolerance keeps frames of exactly one step from drifting into zero steps.
    while (_accumulator + 1e-7 >= dt && steps < _maxSteps) {
        _accumulator -= dt;
        ++steps;
        Step(dt);
    }
    if (_accumulator >= dt) _accumulator = 0;  // over the cap: the rest of the time is dropped
}

// One fixed step, in an order that matters: hooks run last, when transforms and contacts are
// complete. What they change is picked up by the Sync of the next step or query.
void PhysicsScene::Step(float dt) {
    Sync();
    bool simulated = std::any_of(_joints.begin(), _joints.end(),
                                 [](const auto& joint) { return joint->constraint != nullptr; });
    for (auto& entry : _entries) {
        if (entry->dynamic && entry->object) {
            // Taken before the solver changes it, because a collision reports the speed at which
            // the two sides met.
            entry->velocityBeforeStep = Glm(entry->object->getLinearVelocity());
            simulated = true;
        }
    }
    if (simulated) {
        // Zero substeps makes Bullet advance by exactly dt in one step, without its own time
        // keeping; FixedPhase already divides the time.
        _world->stepSimulation(dt, 0, dt);
    } else {
        // Nothing for the solver to move: what touches what (the contact hooks) and the moved
        // bodies' velocities are the step's whole result.
        for (auto& entry : _entries) {
            // stepSimulation would do this itself. It turns the move since the last step into a
            // velocity and makes the current pose the new starting point.
            if (entry->body && entry->object) entry->object->saveKinematicState(dt);
        }
        _world->performDiscreteCollisionDetection();
    }
    WriteBack();
    FindContacts();
    Deliver();
}

void PhysicsScene::WriteBack() {
    // Parents first: a dynamic body below another (a ragdoll's limb under its hips) is placed
    // after its parent moved, and every world version is taken once all have moved.
    _writeBackOrder.clear();
    for (auto& entryPtr : _entries) {
        ColliderEntry& entry = *entryPtr;
        // Sleeping bodies have not moved, so their transforms are left untouched.
        if (!entry.dynamic || !entry.object || !entry.object->isActive()) continue;
        int depth = 0;
        // Counts the ancestors: an object at the root has depth 0, its child 1.
        for (const Transform* at = entry.collider->transform().parent(); at; at = at->parent())
            ++depth;
        _writeBackOrder.emplace_back(depth, &entry);
    }
    std::sort(_writeBackOrder.begin(), _writeBackOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [depth, entry] : _writeBackOrder) {
        const btTransform& pose = entry->object->getWorldTransform();
        Transform& transform = entry->collider->transform();
        const Quat rotation = glm::normalize(Glm(pose.getRotation()));
        // Reverses the centre offset of ApplyPose: with centre (0, 1, 0), scale 2, no rotation and
        // the body at (0, 5, 0), the object goes to (0, 3, 0).
        const Vec3 offset = rotation * (entry->center * transform.lossyScale());
        transform.SetPositionAndRotation(Glm(pose.getOrigin()) - offset, rotation);
    }
    // Storing the versions keeps Sync from treating these writes as outside moves. Other colliders
    // that moved along, such as a kinematic child, are not recorded here, so the next Sync gives
    // them their new pose.
    for (const auto& [depth, entry] : _writeBackOrder) {
        entry->worldVersion = entry->collider->transform().worldVersion();
    }
}

// Lists the pairs that touch now and compares them with the previous step's list. Only beginnings
// and endings become events; a pair that goes on touching gives none.
void PhysicsScene::FindContacts() {
    std::swap(_contacts, _previousContacts);
    _contacts.clear();
    const int count = _dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        // Bullet keeps a manifold while two boxes overlap, even when the shapes themselves do not
        // touch.
        if (manifold->getNumContacts() == 0) continue;
        const ColliderEntry* a = EntryOf(manifold->getBody0());
        const ColliderEntry* b = EntryOf(manifold->getBody1());
        if (!a || !b) continue;
        Contact contact;
        contact.a = Handle<Collider>(a->collider);
        contact.b = Handle<Collider>(b->collider);
        contact.key = {KeyOf(*a->collider), KeyOf(*b->collider)};
        // Bullet may name the two bodies in either order. With the smaller key first, keys 7 and 3
        // become (3, 7) in each step, and the handles are swapped along with them.
        if (contact.key.b < contact.key.a) {
            std::swap(contact.key.a, contact.key.b);
            std::swap(contact.a, contact.b);
        }
        contact.trigger = a->trigger || b->trigger;
        _contacts.push_back(contact);
    }
    std::sort(_contacts.begin(), _contacts.end(),
              [](const Contact& x, const Contact& y) { return x.key < y.key; });
    // A pair with several manifolds counts as one contact; unique needs the sorting above to put
    // equal keys side by side.
    _contacts.erase(std::unique(_contacts.begin(), _contacts.end(),
                                [](const Contact& x, const Contact& y) { return x.key == y.key; }),
                    _contacts.end());

    _events.clear();
    auto manifoldOf = [&](const Contact& contact) -> const btPersistentManifold* {
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* m = _dispatcher->getManifoldByIndexInternal(i);
            const ColliderEntry* a = EntryOf(m->getBody0());
            const ColliderEntry* b = EntryOf(m->getBody1());
            if (a && b &&
                ((a->collider == contact.a.get() && b->collider == contact.b.get()) ||
                 (a->collider == contact.b.get() && b->collider == contact.a.get()))) {
                return m;
            }
        }
        return nullptr;
    };
    auto addEvent = [&](const Contact& contact, bool begin) {
        ContactEvent& event = _events.emplace_back();
        event.contact = contact;
        event.begin = begin;
        // Trigger hooks receive only the other collider, so no collision data is filled in.
        if (contact.trigger) return;
        // For an ended contact a collider may already be gone, which leaves null here; Deliver
        // looks at the handles and skips such a pair.
        event.forA.thisCollider = contact.a.get();
        event.forA.collider = contact.b.get();
        event.forB.thisCollider = contact.b.get();
        event.forB.collider = contact.a.get();
        // An ended contact has no points to report, so only the colliders are set.
        if (!begin) return;
        if (const btPersistentManifold* m = manifoldOf(contact)) {
            const bool aIsBody0 = EntryOf(m->getBody0())->collider == contact.a.get();
            FillCollision(*m, aIsBody0, event.forA);
            FillCollision(*m, !aIsBody0, event.forB);
        }
    };
    // Both lists are sorted by key: a merge finds what began and what ended.
    std::size_t i = 0, j = 0;
    // With pairs A and C now, and B and C before, A begins, B ends and C gives nothing. The size
    // tests come first so that neither list is read past its end.
    while (i < _contacts.size() || j < _previousContacts.size()) {
        if (j == _previousContacts.size() ||
            (i < _contacts.size() && _contacts[i].key < _previousContacts[j].key)) {
            addEvent(_contacts[i++], true);
        } else if (i == _contacts.size() || _previousContacts[j].key < _contacts[i].key) {
            addEvent(_previousContacts[j++], false);
        } else {
            ++i;
            ++j;
        }
    }
}

// Describes the manifold as seen from one side, so it is called twice for each new collision, with
// the roles exchanged.
void PhysicsScene::FillCollision(const btPersistentManifold& manifold, bool sideIsBody0,
                                 Collision& out) const {
    const ColliderEntry* self = EntryOf(sideIsBody0 ? manifold.getBody0() : manifold.getBody1());
    const ColliderEntry* other = EntryOf(sideIsBody0 ? manifold.getBody1() : manifold.getBody0());
    out.rigidBody = other->body;
    // Velocity of the other side as seen from this one: falling at (0, -3, 0) onto a static floor
    // gives (0, 3, 0).
    out.relativeVelocity = other->velocityBeforeStep - self->velocityBeforeStep;
    out.contactCount = std::min(manifold.getNumContacts(), Collision::kMaxContacts);
    for (int k = 0; k < out.contactCount; ++k) {
        const btManifoldPoint& point = manifold.getContactPoint(k);
        ContactPoint& contact = out.contacts[static_cast<std::size_t>(k)];
        // Bullet's normal points from body 1 towards body 0.
        contact.point =
            Glm(sideIsBody0 ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
        // In either case the normal points towards this side's collider, and the point above lies
        // on the surface of the other one.
        contact.normal = Glm(sideIsBody0 ? point.m_normalWorldOnB : -point.m_normalWorldOnB);
        contact.separation = point.getDistance();
    }
}

void PhysicsScene::Deliver() {
    // Hooks may enable, disable or destroy anything: the events were copied out first and
    // every collider is checked through its handle.
    for (std::size_t e = 0; e < _events.size(); ++e) {
        // The collision passed to the hooks refers into this copy and not into _events.
        const ContactEvent event = _events[e];
        for (int side = 0; side < 2; ++side) {
            // Looked up again for each side, because a hook run for the first side may have
            // destroyed one of the two colliders.
            Collider* self = (side == 0 ? event.contact.a : event.contact.b).get();
            Collider* other = (side == 0 ? event.contact.b : event.contact.a).get();
            if (!self || !other) continue;
            SceneObject& object = self->sceneObject();
            // Goes by index and reads the size again each time, as a hook may add or remove
            // components and so invalidate an iterator.
            for (std::size_t c = 0; c < object.components().size(); ++c) {
                Component& component = *object.components()[c];
                if (!component.isActiveAndEnabled()) continue;
                if (event.contact.trigger) {
                    GuardedCall(&component, [&] {
                        if (event.begin)
                            component.OnTriggerBegin(*other);
                        else
                            component.OnTriggerEnd(*other);
                    });
                } else {
                    const Collision& collision = side == 0 ? event.forA : event.forB;
                    GuardedCall(&component, [&] {
                        if (event.begin)
                            component.OnCollisionBegin(collision);
                        else
                            component.OnCollisionEnd(collision);
                    });
                }
                // Once this side's collider is gone its object may be gone too, and the loop
                // condition would read a destroyed object.
                if (!(side == 0 ? event.contact.a : event.contact.b).IsAlive()) break;
            }
        }
    }
}

}  // namespace engine::physics_detail
