#pragma once
// Position, rotation and scale of a scene object, local to its parent, and the hierarchy itself.
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform final : public Component {
public:
    ENGINE_COMPONENT(Transform)

    [[nodiscard]] Vec3 localPosition() const noexcept { return _localPosition; }
    [[nodiscard]] Quat localRotation() const noexcept { return _localRotation; }
    [[nodiscard]] Vec3 localScale() const noexcept { return _localScale; }
    void SetLocalPosition(Vec3 position);
    void SetLocalRotation(Quat rotation);
    void SetLocalScale(Vec3 scale);
    void SetLocalPositionAndRotation(Vec3 position, Quat rotation);

    [[nodiscard]] Vec3 position() const;
    [[nodiscard]] Quat rotation() const;
    void SetPosition(Vec3 position);
    void SetRotation(Quat rotation);
    void SetPositionAndRotation(Vec3 position, Quat rotation);
    // Overall world scale; exact only without rotated, non-uniformly scaled ancestors.
    [[nodiscard]] Vec3 lossyScale() const;

    // Euler angles in degrees (z, then x, then y).
    [[nodiscard]] Vec3 eulerAngles() const { return EulerDegreesFromQuat(rotation()); }
    [[nodiscard]] Vec3 localEulerAngles() const { return EulerDegreesFromQuat(_localRotation); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEulerDegrees(degrees)); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(QuatFromEulerDegrees(degrees)); }

    [[nodiscard]] Vec3 right() const { return rotation() * kRight; }
    [[nodiscard]] Vec3 up() const { return rotation() * kUp; }
    [[nodiscard]] Vec3 forward() const { return rotation() * kForward; }

    [[nodiscard]] Mat4 localMatrix() const;
    [[nodiscard]] Mat4 localToWorldMatrix() const;
    [[nodiscard]] Mat4 worldToLocalMatrix() const;
    // Points take position, rotation and scale; directions only rotation; vectors rotation and
    // scale.
    [[nodiscard]] Vec3 TransformPoint(Vec3 point) const;
    [[nodiscard]] Vec3 InverseTransformPoint(Vec3 point) const;
    [[nodiscard]] Vec3 TransformDirection(Vec3 direction) const;
    [[nodiscard]] Vec3 InverseTransformDirection(Vec3 direction) const;
    [[nodiscard]] Vec3 TransformVector(Vec3 vector) const;
    [[nodiscard]] Vec3 InverseTransformVector(Vec3 vector) const;

    // Turns the forward axis towards `target` (world), the up axis towards `worldUp`.
    void LookAt(Vec3 target, Vec3 worldUp = kUp);
    void Translate(Vec3 offset) { SetPosition(position() + offset); }
    void Rotate(Vec3 eulerDegrees) {
        SetLocalRotation(_localRotation * QuatFromEulerDegrees(eulerDegrees));
    }
    // Turns by Euler degrees about the world axes (the turn comes before the current rotation).
    void RotateInWorld(Vec3 eulerDegrees) {
        SetRotation(QuatFromEulerDegrees(eulerDegrees) * rotation());
    }
    // Points the forward axis along `direction` (world), keeping the up axis towards world up;
    // a zero direction changes nothing.
    void SetForward(Vec3 direction);

    // --- Hierarchy ---
    [[nodiscard]] Transform* parent() const noexcept;
    [[nodiscard]] Transform& root() noexcept;
    // Re-parents under `parent` (nullptr: a root of the object's scene). With
    // `worldPositionStays` the world pose is kept, otherwise the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    [[nodiscard]] int childCount() const noexcept;
    [[nodiscard]] Transform& GetChild(int index) const;  // IndexOutOfRangeError
    [[nodiscard]] int GetSiblingIndex() const noexcept;
    void SetSiblingIndex(int index);  // clamped to the valid range
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Direct child by name, or a path of names separated by "/"; nullptr when absent.
    [[nodiscard]] Transform* Find(std::string_view path) const;
    [[nodiscard]] bool IsChildOf(const Transform& ancestor) const noexcept;

    // Counts every change of a local value.
    [[nodiscard]] std::uint64_t changeCount() const noexcept { return _changeCount; }
    // Changes whenever the world pose may have changed (this transform's local values, an
    // ancestor's, or the parent): a system that keeps the value it last saw knows what moved
    // without walking up the parents.
    [[nodiscard]] std::uint64_t worldVersion() const noexcept;
    // Counts every change of any transform, so a system can skip its scan when nothing moved.
    [[nodiscard]] static std::uint64_t globalChangeCount() noexcept;

    void VisitFields(FieldVisitor& visitor) override;

private:
    void Touched() noexcept;
    // The world matrix and rotation are cached; a change marks this transform and everything
    // below it stale. A stale transform's descendants are all stale, so marking stops there.
    void MarkWorldStale() noexcept;
    void RefreshWorld() const noexcept;

    Vec3 _localPosition{0, 0, 0};
    Quat _localRotation{1, 0, 0, 0};
    Vec3 _localScale{1, 1, 1};
    std::uint64_t _changeCount = 0;
    mutable Mat4 _worldMatrixInternal{1.f};
    mutable Quat _worldRotationInternal{1, 0, 0, 0};
    mutable bool _worldStaleInternal = true;
    std::uint64_t _worldVersionInternal = 0;
};

}  // namespace engine
