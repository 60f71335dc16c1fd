#pragma once
// Queries on the 3D physics world of the current world. Every query first takes over all
// transform changes, enabling and disabling since the last one, so it sees the scene as it is.
#include <limits>
#include <vector>

#include "engine/core/Fwd.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/physics/Fwd.h"

namespace engine {

// Whether queries report trigger colliders.
enum class TriggerHandling { Ignore, Collide };

struct RaycastHit {
    Collider* collider = nullptr;  // valid until the collider is destroyed
    Vec3 point{0, 0, 0};           // world point on the collider's surface
    Vec3 normal{0, 0, 0};          // world surface normal at `point`
    float distance = 0;            // from the ray's origin along its direction, world units
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Rays longer than this are cut to it (single-precision world).
    static constexpr float kMaxRayLength = 100000.f;

    // Nearest hit of `ray` within `maxDistance` on a collider whose object's layer is in `mask`.
    // The direction need not be normalised; a zero direction or a negative length hits nothing.
    // A ray starting inside a collider does not hit that collider.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        LayerMask mask = kAllLayers,
                        TriggerHandling triggers = TriggerHandling::Collide);
    // Every hit, nearest first, into `out` (cleared first); returns the count.
    static int RaycastAll(const Ray& ray, std::vector<RaycastHit>& out,
                          float maxDistance = kInfinity, LayerMask mask = kAllLayers,
                          TriggerHandling triggers = TriggerHandling::Collide);
    // Colliders overlapping the box (world centre, half extents >= 0, rotation), each once,
    // into `out` (cleared first); returns the count.
    static int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask,
                          std::vector<Collider*>& out,
                          TriggerHandling triggers = TriggerHandling::Collide);

    // World units per second², default (0, -9.81, 0).
    [[nodiscard]] static Vec3 gravity();
    static void SetGravity(Vec3 gravity);
    // Most fixed steps run in one frame; the rest of a long frame's time is dropped.
    [[nodiscard]] static int maxStepsPerFrame();
    static void SetMaxStepsPerFrame(int steps);  // >= 1; InvalidArgumentError otherwise
    // Takes over transform changes now (queries and steps do this themselves).
    static void SyncTransforms();
    // Every collider of `world` that takes part in physics (enabled, on an active object), in
    // no set order, into `out` (cleared first): cheaper than searching the scene for them.
    static void CollidersOf(World& world, std::vector<Collider*>& out);
};

// Registers the physics component types for data files.
void RegisterPhysicsTypes();

}  // namespace engine
