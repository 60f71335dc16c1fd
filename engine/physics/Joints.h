#pragma once
// Joints tie the rigid body on their object to another body (or to the world when
// `_connectedBody` is empty). Anchors are in the joint object's local space; the joint is made
// when both bodies are in the world, in the pose they have then (its rest pose), and keeps that
// rest pose when a body is rebuilt (made kinematic, say). Changing a setting takes a new rest
// pose.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"

namespace engine {

namespace physics_detail {
class PhysicsScene;
struct JointEntry;
}  // namespace physics_detail

class Joint : public Component {
public:
    ~Joint() override;
    [[nodiscard]] const Handle<RigidBody>& connectedBody() const noexcept { return _connectedBody; }
    void SetConnectedBody(RigidBody* body);
    [[nodiscard]] Vec3 anchor() const noexcept { return _anchor; }
    void SetAnchor(Vec3 anchor);

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

protected:
    void SettingsChanged();

private:
    friend class physics_detail::PhysicsScene;
    Handle<RigidBody> _connectedBody;
    Vec3 _anchor{0, 0, 0};
    physics_detail::JointEntry* _entryInternal = nullptr;
    // The rest pose on the connected side, in its object's space (or the world's).
    bool _connectedFrameTakenInternal = false;
    Vec3 _connectedAnchorInternal{0, 0, 0};
    Quat _connectedRotationInternal{1, 0, 0, 0};
};

// Holds the two bodies in their present relative pose.
class FixedJoint final : public Joint {
public:
    ENGINE_COMPONENT(FixedJoint)
};

// Rotation about one axis (local to the joint's object), optionally limited.
class HingeJoint final : public Joint {
public:
    ENGINE_COMPONENT(HingeJoint)
    [[nodiscard]] Vec3 axis() const noexcept { return _axis; }
    void SetAxis(Vec3 axis);  // non-zero; InvalidArgumentError otherwise
    [[nodiscard]] bool useLimits() const noexcept { return _useLimits; }
    [[nodiscard]] float lowerLimit() const noexcept { return _lowerLimit; }
    [[nodiscard]] float upperLimit() const noexcept { return _upperLimit; }
    // Degrees from the pose at creation, lower <= upper; InvalidArgumentError otherwise.
    void SetLimits(bool use, float lower, float upper);
    void VisitFields(FieldVisitor& visitor) override;

private:
    Vec3 _axis{1, 0, 0};
    bool _useLimits = false;
    float _lowerLimit = -45.f;
    float _upperLimit = 45.f;
};

// A ball joint limited to a cone about the twist axis and a twist range: ragdoll limbs.
class ConeTwistJoint final : public Joint {
public:
    ENGINE_COMPONENT(ConeTwistJoint)
    [[nodiscard]] Vec3 twistAxis() const noexcept { return _twistAxis; }
    void SetTwistAxis(Vec3 axis);  // non-zero; InvalidArgumentError otherwise
    [[nodiscard]] float swingLimit() const noexcept { return _swingLimit; }
    [[nodiscard]] float twistLimit() const noexcept { return _twistLimit; }
    // Degrees in [0, 180]; InvalidArgumentError otherwise.
    void SetLimits(float swing, float twist);
    void VisitFields(FieldVisitor& visitor) override;

private:
    Vec3 _twistAxis{1, 0, 0};
    float _swingLimit = 45.f;
    float _twistLimit = 30.f;
};

}  // namespace engine
