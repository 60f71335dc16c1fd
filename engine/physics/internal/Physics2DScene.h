/*
 * Declares the per-collider record and the world system that ties 2D colliders to Box2D bodies.
 * The record links both sides: the collider points to it, and so does the body's user data. The
 * scene owns the records, while the Box2D world owns the bodies.
 */
#pragma once
// Internal to engine/physics: the Box2D world behind the 2D components.
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/EdgeCollider2D.h"

namespace engine::physics_detail {

struct Body2DEntry {
    EdgeCollider2D* collider = nullptr;
    b2Body* body = nullptr;
    // Null when the object has no enabled RigidBody2D, which makes the body static.
    RigidBody2D* rigidBody = nullptr;
    bool dirty = true;
    std::uint64_t worldVersion = 0;
    // Position in _entries, kept up to date by SwapRemove.
    std::size_t index = 0;
};

class Physics2DScene final : public WorldSystem {
public:
    explicit Physics2DScene(World& world);
    ~Physics2DScene() override;
    static Physics2DScene& Of(World& world) { return world.System<Physics2DScene>(); }

    void Add(EdgeCollider2D& collider);
    void Remove(EdgeCollider2D& collider);
    void MarkDirty(EdgeCollider2D& collider);
    void BodyChanged(const SceneObject& object);
    void Sync();
    [[nodiscard]] b2Body* BodyOf(const RigidBody2D& body);
    bool Raycast(Vec2 origin, Vec2 direction, RaycastHit2D& hit, float maxDistance,
                 std::uint32_t mask);
    [[nodiscard]] Vec2 gravity() const;
    void SetGravity(Vec2 gravity);

private:
    void Rebuild(Body2DEntry& entry);
    void ApplyPose(Body2DEntry& entry);
    void FixedPhase();

    World& _owner;
    b2World _world{b2Vec2(0, -9.81f)};
    std::vector<std::unique_ptr<Body2DEntry>> _entries;
    // Starts at the largest value, which no real change count is expected to equal.
    std::uint64_t _syncedGlobalChange = ~std::uint64_t{0};
    bool _anyDirty = false;
    double _accumulator = 0;
};

}  // namespace engine::physics_detail
