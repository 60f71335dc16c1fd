/*
 * Stores joint settings and keeps the world's PhysicsScene informed of them. Joints enter the
 * scene when enabled and leave it when disabled; every setter validates its input where needed,
 * stores it and ends in SettingsChanged, which discards the recorded rest pose and marks a joint
 * with a scene entry dirty.
 */
#include "engine/physics/Joints.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/physics/internal/PhysicsScene.h"

namespace engine {
namespace {
using physics_detail::PhysicsScene;

void CheckAxis(const char* where, Vec3 axis) {
    // Only the length is tested and the axis is stored as given, so (0, 2, 0) passes without being
    // normalized. A NaN component fails the test.
    if (!(glm::length(axis) > 0)) {
        throw InvalidArgumentError(Str(where, ": the axis must not be zero"));
    }
}
void CheckDegrees(const char* where, float degrees) {
    if (!(degrees >= 0 && degrees <= 180)) {
        throw InvalidArgumentError(Str(where, ": expected degrees in [0, 180], got ", degrees));
    }
}
}  // namespace

Joint::~Joint() = default;

void Joint::VisitFields(FieldVisitor& visitor) {
    visitor("_connectedBody", _connectedBody);
    visitor("_anchor", _anchor);
}

void Joint::OnEnabled() {
    PhysicsScene::Of(world()).Add(*this);
}

void Joint::OnDisabled() {
    if (auto* scene = world().FindSystem<PhysicsScene>()) scene->Remove(*this);
}

void Joint::SettingsChanged() {
    // Cleared even when there is no entry, so a change made while the joint is disabled also leads
    // to a new rest pose.
    _connectedFrameTakenInternal = false;
    if (_entryInternal) PhysicsScene::Of(world()).MarkDirty(*this);
}

void Joint::SetConnectedBody(RigidBody* body) {
    _connectedBody = Handle<RigidBody>(body);
    SettingsChanged();
}

void Joint::SetAnchor(Vec3 anchor) {
    _anchor = anchor;
    SettingsChanged();
}

void HingeJoint::SetAxis(Vec3 axis) {
    CheckAxis("HingeJoint::SetAxis", axis);
    _axis = axis;
    SettingsChanged();
}

void HingeJoint::SetLimits(bool use, float lower, float upper) {
    // Equal limits are allowed, NaN is not, and the order is checked even when `use` is false.
    if (!(lower <= upper)) {
        throw InvalidArgumentError(
            Str("HingeJoint::SetLimits: lower limit ", lower, " is above the upper limit ", upper));
    }
    _useLimits = use;
    _lowerLimit = lower;
    _upperLimit = upper;
    SettingsChanged();
}

void HingeJoint::VisitFields(FieldVisitor& visitor) {
    Joint::VisitFields(visitor);
    visitor("_axis", _axis);
    visitor("_useLimits", _useLimits);
    visitor("_lowerLimit", _lowerLimit);
    visitor("_upperLimit", _upperLimit);
}

void ConeTwistJoint::SetTwistAxis(Vec3 axis) {
    CheckAxis("ConeTwistJoint::SetTwistAxis", axis);
    _twistAxis = axis;
    SettingsChanged();
}

void ConeTwistJoint::SetLimits(float swing, float twist) {
    // Both angles are checked before either is stored: (30, 200) throws on the twist and leaves
    // the old swing limit too.
    CheckDegrees("ConeTwistJoint::SetLimits swing", swing);
    CheckDegrees("ConeTwistJoint::SetLimits twist", twist);
    _swingLimit = swing;
    _twistLimit = twist;
    SettingsChanged();
}

void ConeTwistJoint::VisitFields(FieldVisitor& visitor) {
    Joint::VisitFields(visitor);
    visitor("_twistAxis", _twistAxis);
    visitor("_swingLimit", _swingLimit);
    visitor("_twistLimit", _twistLimit);
}

}  // namespace engine
