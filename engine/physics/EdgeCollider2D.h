#pragma once
// 2D physics (x/y plane, Box2D): edge colliders are open polylines with a thickness; a
// RigidBody2D on the same object moves them (dynamic) or lets the transform move them
// (kinematic); without one they are static.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

namespace physics_detail {
class Physics2DScene;
struct Body2DEntry;
}  // namespace physics_detail

class EdgeCollider2D final : public Component {
public:
    ENGINE_COMPONENT(EdgeCollider2D)
    ~EdgeCollider2D() override;

    // Points in the object's local x/y, joined in order. A single point with an edge radius is a
    // disc of that radius (a ball; edges do not collide with edges); no point makes no shape.
    [[nodiscard]] const std::vector<Vec2>& points() const noexcept { return _points; }
    void SetPoints(std::vector<Vec2> points);
    // Thickness around the edges for contacts, world units >= 0 (InvalidArgumentError).
    [[nodiscard]] float edgeRadius() const noexcept { return _edgeRadius; }
    void SetEdgeRadius(float radius);
    [[nodiscard]] bool isTrigger() const noexcept { return _isTrigger; }
    void SetTrigger(bool trigger);

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class physics_detail::Physics2DScene;
    void ShapeChanged();

    std::vector<Vec2> _points{{-0.5f, 0.f}, {0.5f, 0.f}};
    float _edgeRadius = 0.f;
    bool _isTrigger = false;
    physics_detail::Body2DEntry* _entryInternal = nullptr;
};

class RigidBody2D final : public Component {
public:
    ENGINE_COMPONENT(RigidBody2D)
    [[nodiscard]] bool isKinematic() const noexcept { return _isKinematic; }
    void SetKinematic(bool kinematic);
    [[nodiscard]] float gravityScale() const noexcept { return _gravityScale; }
    void SetGravityScale(float scale);
    // Kilograms > 0 (InvalidArgumentError); an edge has no area, so the mass is given.
    [[nodiscard]] float mass() const noexcept { return _mass; }
    void SetMass(float mass);
    // World units per second; zero while not in the world or kinematic.
    [[nodiscard]] Vec2 velocity() const;
    void SetVelocity(Vec2 velocity);

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void SettingsChanged();

    bool _isKinematic = false;
    float _gravityScale = 1.f;
    float _mass = 1.f;
};

struct RaycastHit2D {
    EdgeCollider2D* collider = nullptr;
    Vec2 point{0, 0};
    Vec2 normal{0, 0};
    float distance = 0;
};

class Physics2D {
public:
    // Nearest edge crossed by the ray within `maxDistance` whose object's layer is in `mask`
    // (edges are hit as lines; their radius only counts for contacts). Triggers are hit too.
    static bool Raycast(Vec2 origin, Vec2 direction, RaycastHit2D& hit,
                        float maxDistance = 100000.f, std::uint32_t mask = 0xffffffffu);
    // World units per second², default (0, -9.81).
    [[nodiscard]] static Vec2 gravity();
    static void SetGravity(Vec2 gravity);
};

}  // namespace engine
