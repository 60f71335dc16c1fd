/*
 * Holds an agent's settings and destination and passes them to the Detour crowd of the surface it
 * stands on, then answers questions about the path from the crowd agent's state. NavigationSystem
 * places the agent and plans its paths; the surface and slot it gives are what isOnNavMesh tests,
 * and crowd calls here depend on them. Off the mesh, setters only store their value and path
 * queries answer false, zero or empty. Crowd positions and velocities are in the surface's local
 * space, so corners and velocity are turned into world space on the way out.
 */
#include "engine/navigation/NavigationAgent.h"

#include <array>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavigationSurface.h"
#include "engine/navigation/internal/NavigationSystem.h"

namespace engine {
namespace {

using navigation_detail::NavigationSystem;
using navigation_detail::SurfaceMesh;

// Setters call this before they assign, so a refused value leaves the old one in place. NaN fails
// the comparisons and is refused too.
void CheckSetting(const char* where, float value, bool ok) {
    if (!ok)
        throw InvalidArgumentError(
            Str("NavigationAgent::", where, ": value out of range: ", value));
}

// Room for path corners, at 256 * 3 = 768 floats on the stack; a longer path is cut to its first
// 256 points.
constexpr int kMaxCorners = 256;

}  // namespace

// Lists the settings only; the destination, arrival flag, surface and slot are run-time state and
// are not visited.
void NavigationAgent::VisitFields(FieldVisitor& visitor) {
    visitor("_speed", _speed);
    visitor("_angularSpeed", _angularSpeed);
    visitor("_acceleration", _acceleration);
    visitor("_stoppingDistance", _stoppingDistance);
    visitor("_radius", _radius);
    visitor("_height", _height);
    visitor("_isStopped", _isStopped);
}

void NavigationAgent::OnEnabled() {
    NavigationSystem::Of(world()).AddAgent(*this);
}

void NavigationAgent::OnDisabled() {
    // FindSystem rather than Of, as the system may be gone when the world is being taken down.
    if (auto* system = world().FindSystem<NavigationSystem>()) system->RemoveAgent(*this);
}

bool NavigationAgent::SetDestination(Vec3 destination) {
    if (!isOnNavMesh()) {
        LogWarning(Str("NavigationAgent::SetDestination on '", sceneObject().name(),
                       "': the agent is not on a navigation mesh"));
        return false;
    }
    const Vec3 previous = _destinationInternal;
    const bool had = _hasDestinationInternal;
    // Stored before the request, which receives only the agent and so has to find the destination
    // on it. If the request is refused the old pair comes back: an agent on its way to A keeps A
    // after a refused B.
    _destinationInternal = destination;
    _hasDestinationInternal = true;
    if (NavigationSystem::Of(world()).RequestDestination(*this)) return true;
    _destinationInternal = previous;
    _hasDestinationInternal = had;
    return false;
}

// Clears the flags even off the mesh, while destination() goes on returning the last point given.
void NavigationAgent::ResetPath() {
    _hasDestinationInternal = false;
    _arrivedInternal = false;
    if (isOnNavMesh()) _surfaceInternal->_meshInternal->crowd->resetMoveTarget(_slotInternal);
}

// Covers the crowd's states from the request up to the finished search; an agent without a crowd
// slot is not pending.
bool NavigationAgent::pathPending() const {
    const dtCrowdAgent* a = NavigationSystem::CrowdAgentOf(*this);
    return a && (a->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                 a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                 a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

bool NavigationAgent::hasPath() const {
    const dtCrowdAgent* a = NavigationSystem::CrowdAgentOf(*this);
    return a && a->targetState == DT_CROWDAGENT_TARGET_VALID && a->corridor.getPathCount() > 0;
}

bool NavigationAgent::isPathPartial() const {
    const dtCrowdAgent* a = NavigationSystem::CrowdAgentOf(*this);
    // hasPath comes first because it also rules out a null agent. A corridor whose last polygon is
    // not the target's ends short of it.
    return hasPath() && a->corridor.getLastPoly() != a->targetRef;
}

int NavigationAgent::GetCorners(std::vector<Vec3>& out) const {
    out.clear();
    if (!hasPath()) return 0;
    const dtCrowdAgent* a = NavigationSystem::CrowdAgentOf(*this);
    const SurfaceMesh& mesh = *_surfaceInternal->_meshInternal;
    std::array<float, kMaxCorners * 3> points;
    std::array<unsigned char, kMaxCorners> flags;
    std::array<dtPolyRef, kMaxCorners> refs;
    int count = 0;
    // Pulls the corridor of polygons tight into corner points, starting at the agent's own
    // position. They are packed as x, y, z, so corner 2 starts at index 6.
    mesh.query->findStraightPath(a->npos, a->corridor.getTarget(), a->corridor.getPath(),
                                 a->corridor.getPathCount(), points.data(), flags.data(),
                                 refs.data(), &count, kMaxCorners);
    const Mat4 toWorld = _surfaceInternal->transform().localToWorldMatrix();
    for (int i = 0; i < count; ++i) {
        const float* p = &points[static_cast<std::size_t>(i) * 3];
        // The 1 in w makes the surface's translation count, as it must for points.
        out.push_back(Vec3(toWorld * Vec4(p[0], p[1], p[2], 1.f)));
    }
    return count;
}

std::vector<Vec3> NavigationAgent::corners() const {
    std::vector<Vec3> out;
    GetCorners(out);
    return out;
}

// Adds up the straight pieces between corners: (0,0,0), (3,0,0), (3,0,4) gives 3 + 4 = 7. Flags
// and polygons are optional outputs and not needed here.
float NavigationAgent::remainingDistance() const {
    if (!hasPath()) return 0;
    const dtCrowdAgent* a = NavigationSystem::CrowdAgentOf(*this);
    const SurfaceMesh& mesh = *_surfaceInternal->_meshInternal;
    std::array<float, kMaxCorners * 3> points;
    int count = 0;
    mesh.query->findStraightPath(a->npos, a->corridor.getTarget(), a->corridor.getPath(),
                                 a->corridor.getPathCount(), points.data(), nullptr, nullptr,
                                 &count, kMaxCorners);
    float total = 0;
    for (int i = 1; i < count; ++i)
        total += dtVdist(&points[static_cast<std::size_t>(i - 1) * 3],
                         &points[static_cast<std::size_t>(i) * 3]);
    return total;
}

Vec3 NavigationAgent::velocity() const {
    const dtCrowdAgent* a = NavigationSystem::CrowdAgentOf(*this);
    // Transformed as a direction, so the surface's position does not add to the velocity.
    return a ? _surfaceInternal->transform().TransformDirection({a->vel[0], a->vel[1], a->vel[2]})
             : Vec3(0, 0, 0);
}

// The transform moves first, since TryPlace is given only the agent. If no place is found, the old
// position is restored and the agent placed there again, so a failed warp does not leave it at the
// new spot.
bool NavigationAgent::Warp(Vec3 position) {
    if (!isActiveAndEnabled()) return false;
    NavigationSystem& system = NavigationSystem::Of(world());
    const Vec3 before = transform().position();
    transform().SetPosition(position);
    if (!system.TryPlace(*this)) {
        transform().SetPosition(before);
        system.TryPlace(*this);
        return false;
    }
    // The path must now start from the new position. An agent that has arrived is not sent off
    // again.
    if (_hasDestinationInternal && !_arrivedInternal) system.RequestDestination(*this);
    return true;
}

void NavigationAgent::SetStopped(bool stopped) {
    _isStopped = stopped;
    ParametersChanged();
}

// Hands the crowd a full new set of parameters, which it copies, so the local may go out of scope.
// Does nothing off the mesh.
void NavigationAgent::ParametersChanged() {
    if (!isOnNavMesh()) return;
    const dtCrowdAgentParams params = navigation_detail::CrowdParams(*this);
    _surfaceInternal->_meshInternal->crowd->updateAgentParameters(_slotInternal, &params);
}

void NavigationAgent::SetSpeed(float speed) {
    CheckSetting("SetSpeed", speed, speed >= 0);
    _speed = speed;
    ParametersChanged();
}
void NavigationAgent::SetAngularSpeed(float degreesPerSecond) {
    CheckSetting("SetAngularSpeed", degreesPerSecond, degreesPerSecond >= 0);
    // Detour's crowd parameters have no turning rate, so nothing is passed on; the same goes for
    // the stopping distance.
    _angularSpeed = degreesPerSecond;
}
void NavigationAgent::SetAcceleration(float acceleration) {
    // Zero is refused here, unlike for speed: without acceleration the agent could neither start
    // nor brake.
    CheckSetting("SetAcceleration", acceleration, acceleration > 0);
    _acceleration = acceleration;
    ParametersChanged();
}
void NavigationAgent::SetStoppingDistance(float distance) {
    CheckSetting("SetStoppingDistance", distance, distance >= 0);
    _stoppingDistance = distance;
}
void NavigationAgent::SetRadius(float radius) {
    CheckSetting("SetRadius", radius, radius > 0);
    _radius = radius;
    ParametersChanged();
}
void NavigationAgent::SetHeight(float height) {
    CheckSetting("SetHeight", height, height > 0);
    _height = height;
    ParametersChanged();
}

}  // namespace engine
