#pragma once
// A path-following agent: walks its object over a navigation surface's mesh to a destination,
// with steering and avoidance among the agents of that surface. It moves the object's transform
// once per frame (after tweens), so colliders on the object move with it.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/navigation/Fwd.h"

namespace engine {

namespace navigation_detail {
class NavigationSystem;
}

class NavigationAgent final : public Component {
public:
    ENGINE_COMPONENT(NavigationAgent)

    // Plans a path to the mesh point nearest `destination`. False (and nothing changes) while
    // the agent is not on a mesh or no mesh point lies near `destination`.
    bool SetDestination(Vec3 destination);
    // The last destination given (kept across rebuilds and disabling).
    [[nodiscard]] Vec3 destination() const noexcept { return _destinationInternal; }
    // Forgets the destination and stops.
    void ResetPath();

    // Placed on a mesh: enabled, active, and a mesh was near its position.
    [[nodiscard]] bool isOnNavMesh() const noexcept {
        return _surfaceInternal != nullptr && _slotInternal >= 0;
    }
    // A path is being planned but not yet known.
    [[nodiscard]] bool pathPending() const;
    // A path is known (complete or partial) and the agent has not yet arrived.
    [[nodiscard]] bool hasPath() const;
    // The path ends short of the destination (no mesh connects them yet).
    [[nodiscard]] bool isPathPartial() const;
    // Along the path's corners to its end; 0 without a path.
    [[nodiscard]] float remainingDistance() const;
    // The agent's position followed by the corners of its path to its end (world points), into
    // `out` (cleared first); returns the count (0 without a path).
    int GetCorners(std::vector<Vec3>& out) const;
    [[nodiscard]] std::vector<Vec3> corners() const;
    [[nodiscard]] Vec3 velocity() const;
    // Moves the agent to the mesh point nearest `position`; false when there is none.
    bool Warp(Vec3 position);

    // A stopped agent brakes to a halt and keeps its path.
    [[nodiscard]] bool isStopped() const noexcept { return _isStopped; }
    void SetStopped(bool stopped);

    // Settings; setters take effect at once. Units per second, degrees per second, units/s².
    [[nodiscard]] float speed() const noexcept { return _speed; }
    void SetSpeed(float speed);  // >= 0
    [[nodiscard]] float angularSpeed() const noexcept { return _angularSpeed; }
    void SetAngularSpeed(float degreesPerSecond);  // >= 0
    [[nodiscard]] float acceleration() const noexcept { return _acceleration; }
    void SetAcceleration(float acceleration);  // > 0
    // The agent stops (arrives) this close to the end of a complete path.
    [[nodiscard]] float stoppingDistance() const noexcept { return _stoppingDistance; }
    void SetStoppingDistance(float distance);  // >= 0
    [[nodiscard]] float radius() const noexcept { return _radius; }
    void SetRadius(float radius);  // > 0
    [[nodiscard]] float height() const noexcept { return _height; }
    void SetHeight(float height);  // > 0

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class navigation_detail::NavigationSystem;
    void ParametersChanged();

    float _speed = 3.5f;
    float _angularSpeed = 120.f;
    float _acceleration = 8.f;
    float _stoppingDistance = 0.f;
    float _radius = 0.2f;
    float _height = 1.f;
    bool _isStopped = false;

    Vec3 _destinationInternal{0, 0, 0};
    bool _hasDestinationInternal = false;
    bool _arrivedInternal = false;
    NavigationSurface* _surfaceInternal = nullptr;
    int _slotInternal = -1;
};

}  // namespace engine
