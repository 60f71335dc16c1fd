#pragma once
// A rigid body moves the collider on its own object: dynamic bodies by the simulation (their
// transform follows), kinematic ones by their transform (they push dynamic bodies and count for
// trigger contacts). One collider per body: the first enabled collider of the object.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

namespace physics_detail {
class PhysicsScene;
}

enum class ForceMode {
    Force,           // mass * units/s², spread over the step
    Impulse,         // mass * units/s, at once
    Acceleration,    // units/s², ignoring mass
    VelocityChange,  // units/s, at once, ignoring mass
};

class RigidBody final : public Component {
public:
    ENGINE_COMPONENT(RigidBody)

    [[nodiscard]] float mass() const noexcept { return _mass; }
    void SetMass(float mass);  // kilograms, > 0; InvalidArgumentError otherwise
    [[nodiscard]] bool useGravity() const noexcept { return _useGravity; }
    void SetUseGravity(bool use);
    [[nodiscard]] bool isKinematic() const noexcept { return _isKinematic; }
    void SetKinematic(bool kinematic);
    [[nodiscard]] float drag() const noexcept { return _drag; }
    void SetDrag(float drag);  // linear damping in [0, 1] per second

    // World units per second; zero for kinematic bodies and bodies not in the world.
    [[nodiscard]] Vec3 velocity() const;
    void SetVelocity(Vec3 velocity);
    // Radians per second about each world axis.
    [[nodiscard]] Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 velocity);
    // At the centre of mass; ignored by kinematic bodies.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    [[nodiscard]] bool isSleeping() const;
    void WakeUp();

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class physics_detail::PhysicsScene;
    void SettingsChanged();

    float _mass = 1.f;
    float _drag = 0.f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    // Velocity set before the body reached the world, given to it when it does.
    Vec3 _pendingVelocityInternal{0, 0, 0};
};

}  // namespace engine
