#pragma once
// Pose records: the position, rotation and local scale of one transform, kept as plain values so
// that callers can remember where an object stood, put it back at once, or tween it back.
#include <optional>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace Olvarn {

// A pose. Whether position and rotation are local or world values depends on how the record was
// taken (GetLocalPRS or GetWorldPRS); the caller applies it with the matching setter. The scale is
// always the local scale. A default record is all zeros, which is not a valid rotation.
struct PRS {
    engine::Vec3 position{0, 0, 0};
    engine::Quat rotation{0, 0, 0, 0};
    engine::Vec3 scale{0, 0, 0};

    // Local position, then local rotation, then local scale.
    void SetLocal(engine::Transform& transform) const;
    // World position, then world rotation, then local scale (a world scale is never set).
    void SetWorld(engine::Transform& transform) const;

    // The record between `a` and `b` at fraction `t`, clamped to [0, 1]: positions and scales
    // linearly, the rotation by normalised linear interpolation along the shorter arc. Exactly `a`
    // at or below 0 and exactly `b`'s position and scale at or above 1.
    [[nodiscard]] static PRS Lerp(const PRS& a, const PRS& b, float t);

    // Saved as a settings struct, alone or in lists.
    void VisitFields(engine::FieldVisitor& visitor);

    friend bool operator==(const PRS&, const PRS&) = default;
};

// A pose whose parts are each optional: world position, world rotation, local scale.
class NullablePRS {
public:
    NullablePRS(std::optional<engine::Vec3> position, std::optional<engine::Quat> rotation,
                std::optional<engine::Vec3> scale);
    explicit NullablePRS(engine::Vec3 position);
    NullablePRS(engine::Vec3 position, engine::Quat rotation);
    NullablePRS(engine::Vec3 position, engine::Quat rotation, engine::Vec3 scale);

    [[nodiscard]] const std::optional<engine::Vec3>& position() const noexcept { return _position; }
    [[nodiscard]] const std::optional<engine::Quat>& rotation() const noexcept { return _rotation; }
    [[nodiscard]] const std::optional<engine::Vec3>& scale() const noexcept { return _scale; }

    // Writes the parts that are present, in the order position (world), rotation (world), scale
    // (local); absent parts leave the transform as it is.
    void Set(engine::Transform& transform) const;

private:
    std::optional<engine::Vec3> _position;
    std::optional<engine::Quat> _rotation;
    std::optional<engine::Vec3> _scale;
};

struct PRSExtensions {
    // (local position, local rotation, local scale).
    [[nodiscard]] static PRS GetLocalPRS(const engine::Transform& transform);
    // (world position, world rotation, local scale).
    [[nodiscard]] static PRS GetWorldPRS(const engine::Transform& transform);
    static void SetLocal(engine::Transform& transform, const PRS& record) {
        record.SetLocal(transform);
    }
    static void SetWorld(engine::Transform& transform, const PRS& record) {
        record.SetWorld(transform);
    }

    // A running tween of a fraction from 0 to 1 over `duration` seconds that moves the
    // transform's local pose from the one it has now (sampled in this call, whatever delay the
    // caller sets) to `to`: position, rotation and scale together, written with SetLocal at
    // every update. No easing, delay or target is set here: the tween runs with the default
    // easing unless the caller sets one, and an overshooting easing stops at `to` because the
    // fraction is clamped. KillTweensOf(transform) does not stop it; keep the handle. If the
    // object is destroyed while it runs, its next update fails with DestroyedObjectError, which
    // is logged and ends it. InvalidArgumentError for a negative duration.
    static engine::Tween DOLocalPRS(engine::Transform& transform, const PRS& to, float duration);
    // The same with world position and rotation (GetWorldPRS, SetWorld).
    static engine::Tween DOWorldPRS(engine::Transform& transform, const PRS& to, float duration);
};

}  // namespace Olvarn
