/*
 * Keeps one Box2D body for each registered edge collider and steps them at the fixed rate. Add,
 * MarkDirty and BodyChanged only record what is out of date; Sync then rebuilds dirty entries and
 * moves those whose transform has a new world version. Raycast, BodyOf and each step sync first,
 * so they work on current poses. After a step the poses of awake dynamic bodies go back to the
 * transforms, and the new version is stored so that the next Sync does not take the scene's own
 * write for an outside move.
 */
#include "engine/physics/internal/Physics2DScene.h"

#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/IndexedEntries.h"
#include "engine/physics/internal/PhysicsScene.h"

namespace engine::physics_detail {
namespace {

// Rotation about z of a transform, in radians.
float ZAngle(const Transform& transform) {
    // The turned x axis gives the angle: after a quarter turn about z it is (0, 1, 0), and
    // atan2(1, 0) is pi/2.
    const Vec3 right = transform.rotation() * kRight;
    return std::atan2(right.y, right.x);
}

Body2DEntry* EntryOf(b2Fixture* fixture) {
    return reinterpret_cast<Body2DEntry*>(fixture->GetBody()->GetUserData().pointer);
}

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr int kMaxSteps = 8;

}  // namespace

Physics2DScene::Physics2DScene(World& world) : _owner(world) {
    world.AddFrameStep(FramePhase::FixedPhysics, [this] { FixedPhase(); });
}

// Clearing _entryInternal turns later Remove and MarkDirty calls on the colliders into no-ops.
Physics2DScene::~Physics2DScene() {
    for (auto& entry : _entries) {
        if (entry->body) _world.DestroyBody(entry->body);
        entry->collider->_entryInternal = nullptr;
    }
}

// Adding twice does nothing. The body is not made here but at the next Sync, as a new entry starts
// dirty.
void Physics2DScene::Add(EdgeCollider2D& collider) {
    if (collider._entryInternal) return;
    auto entry = std::make_unique<Body2DEntry>();
    entry->collider = &collider;
    entry->index = _entries.size();
    collider._entryInternal = entry.get();
    _entries.push_back(std::move(entry));
    _anyDirty = true;
}

void Physics2DScene::Remove(EdgeCollider2D& collider) {
    Body2DEntry* entry = collider._entryInternal;
    if (!entry) return;
    if (entry->body) _world.DestroyBody(entry->body);
    collider._entryInternal = nullptr;
    // Only the owning pointers move in the list, so the other entries keep their address and the
    // bodies' user data stays valid.
    SwapRemove(_entries, entry->index);
}

void Physics2DScene::MarkDirty(EdgeCollider2D& collider) {
    if (!collider._entryInternal) return;
    collider._entryInternal->dirty = true;
    _anyDirty = true;
}

void Physics2DScene::BodyChanged(const SceneObject& object) {
    if (auto* collider = object.GetComponent<EdgeCollider2D>()) MarkDirty(*collider);
}

void Physics2DScene::Sync() {
    const std::uint64_t global = Transform::globalChangeCount();
    // Cheap way out: with nothing marked and no transform changed anywhere since the last pass, no
    // entry can be stale.
    if (!_anyDirty && global == _syncedGlobalChange) return;
    _syncedGlobalChange = global;
    _anyDirty = false;
    for (auto& entry : _entries) {
        if (entry->dirty) {
            Rebuild(*entry);
        } else if (entry->collider->transform().worldVersion() != entry->worldVersion) {
            ApplyPose(*entry);
        }
    }
}

void Physics2DScene::Rebuild(Body2DEntry& entry) {
    if (entry.body) _world.DestroyBody(entry.body);
    entry.body = nullptr;
    entry.dirty = false;
    EdgeCollider2D& collider = *entry.collider;
    RigidBody2D* rigidBody = collider.sceneObject().GetComponent<RigidBody2D>();
    // A disabled body counts as none, so its collider becomes static.
    if (rigidBody && !rigidBody->isActiveAndEnabled()) rigidBody = nullptr;
    entry.rigidBody = rigidBody;

    b2BodyDef definition;
    definition.type = !rigidBody                 ? b2_staticBody
                      : rigidBody->isKinematic() ? b2_kinematicBody
                                                 : b2_dynamicBody;
    // EntryOf reads this back in ray callbacks, so the entry must live at this address for as long
    // as the body.
    definition.userData.pointer = reinterpret_cast<std::uintptr_t>(&entry);
    if (rigidBody) definition.gravityScale = rigidBody->gravityScale();
    entry.body = _world.CreateBody(&definition);

    // Box2D works in the object's plane: points take the object's x/y scale.
    const Vec3 scale = collider.transform().lossyScale();
    const std::vector<Vec2>& points = collider.points();
    auto addFixture = [&](const b2Shape& shape) {
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.isSensor = collider.isTrigger();
        fixture.friction = 0.4f;
        fixture.density = 0;
        entry.body->CreateFixture(&fixture);
    };
    // A single point makes no segment, so it becomes a disc, and only with a radius above zero.
    if (points.size() == 1 && collider.edgeRadius() > 0) {
        b2CircleShape disc;
        disc.m_p = b2Vec2(points[0].x * scale.x, points[0].y * scale.y);
        disc.m_radius = collider.edgeRadius();
        addFixture(disc);
    }
    // Neighbouring points make one segment each: 4 points give 3 edges. Writing i + 1 < size keeps
    // an empty list from wrapping below zero.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(points[i].x * scale.x, points[i].y * scale.y),
                         b2Vec2(points[i + 1].x * scale.x, points[i + 1].y * scale.y));
        edge.m_radius = collider.edgeRadius();
        addFixture(edge);
    }
    // The fixtures have no density, so the mass of a dynamic body has to be set by hand.
    if (rigidBody && !rigidBody->isKinematic()) {
        b2MassData mass;
        mass.mass = rigidBody->mass();
        mass.center = b2Vec2(0, 0);
        mass.I = rigidBody->mass() * 0.1f;
        entry.body->SetMassData(&mass);
    }
    ApplyPose(entry);
}

// Needs an existing body, so Rebuild calls it last. Waking the body lets it react at its new place
// even if it had gone to sleep.
void Physics2DScene::ApplyPose(Body2DEntry& entry) {
    const Transform& transform = entry.collider->transform();
    entry.worldVersion = transform.worldVersion();
    const Vec3 position = transform.position();
    entry.body->SetTransform(b2Vec2(position.x, position.y), ZAngle(transform));
    entry.body->SetAwake(true);
}

// Returns a body only if the object's collider was built for exactly this RigidBody2D; a disabled
// one gets null.
b2Body* Physics2DScene::BodyOf(const RigidBody2D& body) {
    Sync();
    auto* collider = body.sceneObject().GetComponent<EdgeCollider2D>();
    if (!collider || !collider->_entryInternal) return nullptr;
    Body2DEntry* entry = collider->_entryInternal;
    return entry->rigidBody == &body ? entry->body : nullptr;
}

Vec2 Physics2DScene::gravity() const {
    const b2Vec2 g = _world.GetGravity();
    return {g.x, g.y};
}

void Physics2DScene::SetGravity(Vec2 gravity) {
    _world.SetGravity(b2Vec2(gravity.x, gravity.y));
}

bool Physics2DScene::Raycast(Vec2 origin, Vec2 direction, RaycastHit2D& hit, float maxDistance,
                             std::uint32_t mask) {
    const float length = glm::length(direction);
    // The negated tests also turn away NaN; a zero direction could not be normalised below.
    if (!(length > 0) || !(maxDistance >= 0)) return false;
    Sync();
    const Vec2 unit = direction / length;
    const Vec2 end = origin + unit * maxDistance;
    struct Nearest final : b2RayCastCallback {
        std::uint32_t mask = 0;
        Body2DEntry* entry = nullptr;
        b2Vec2 point, normal;
        float fraction = 1;
        float ReportFixture(b2Fixture* fixture, const b2Vec2& p, const b2Vec2& n,
                            float f) override {
            Body2DEntry* found = EntryOf(fixture);
            // Each layer has one mask bit: with mask 8, layer 3 shifts to 1 and passes, while
            // layer 2 shifts to 2, whose lowest bit is 0. Returning -1 tells Box2D to go on as if
            // the fixture were not there.
            if (!((mask >> found->collider->sceneObject().layer()) & 1u)) return -1;  // skip it
            entry = found;
            point = p;
            normal = n;
            fraction = f;
            return f;  // only nearer hits from now on
        }
    } callback;
    callback.mask = mask;
    _world.RayCast(&callback, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y));
    if (!callback.entry) return false;
    hit.collider = callback.entry->collider;
    hit.point = {callback.point.x, callback.point.y};
    hit.normal = {callback.normal.x, callback.normal.y};
    // The fraction runs along the segment from origin to end: 0.25 of a 20 unit ray is a distance
    // of 5.
    hit.distance = callback.fraction * maxDistance;
    return true;
}

void Physics2DScene::FixedPhase() {
    const float dt = _owner.time().fixedDeltaTime;
    if (!(dt > 0) || _entries.empty()) return;
    _accumulator += _owner.time().deltaTime;
    int steps = 0;
    // With dt 0.02 and 0.05 gathered, two steps run and 0.01 stays for the next frame. The
    // tolerance lets a sum that rounding left just under dt still count as a step.
    while (_accumulator + 1e-7 >= dt && steps < kMaxSteps) {
        _accumulator -= dt;
        ++steps;
        Sync();
        _world.Step(dt, kVelocityIterations, kPositionIterations);
        for (auto& entry : _entries) {
            if (!entry->body || entry->body->GetType() != b2_dynamicBody || !entry->body->IsAwake())
                continue;
            Transform& transform = entry->collider->transform();
            const b2Vec2 p = entry->body->GetPosition();
            // Box2D knows nothing of z, so the object's own depth is kept; the rotation is
            // replaced by a pure turn about z.
            const float z = transform.position().z;
            transform.SetPositionAndRotation(
                {p.x, p.y, z}, glm::angleAxis(entry->body->GetAngle(), Vec3(0, 0, 1)));
            entry->worldVersion = transform.worldVersion();
        }
    }
    // Still a full step left means the cap ended the loop. With dt 0.02, a frame of 0.5 runs 8
    // steps and drops the remaining 0.34, so a slow frame does not burden the next.
    if (_accumulator >= dt) _accumulator = 0;
}

}  // namespace engine::physics_detail
