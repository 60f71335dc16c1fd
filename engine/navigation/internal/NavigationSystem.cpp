/*
 * Moves agents over the meshes of the registered surfaces, with one Detour crowd per mesh. An
 * agent's tie to a surface has three parts that change together: its own surface and slot, the
 * mesh's agents entry at that slot, and the crowd's agent of the same number. TryPlace makes the
 * tie and Detach undoes it; MeshChanged and GrowCrowd renew it after a build or in a larger crowd.
 * Each frame Update sets speed caps and avoidance, steps the crowd, then copies positions and
 * headings into the transforms and records arrivals.
 */
#include "engine/navigation/internal/NavigationSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/NavigationSurface.h"

namespace engine::navigation_detail {
namespace {

// How far from the mesh an agent or a destination may lie and still be put on it.
Vec3 PlacementExtents(const NavigationAgent& agent) {
    return {agent.radius() + 1.f, agent.height() + 1.f, agent.radius() + 1.f};
}

template <class T>
void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// How far ahead avoidance looks, in seconds: walls further off must not slow a walker down.
constexpr float kAvoidanceHorizon = 1.f;

// Steering flags of an agent on its own way, and of one about to meet another: avoidance samples
// velocities against walls and neighbours every frame, and walls alone never need it (the
// corridor keeps an agent on the mesh), so it runs only while a meeting is in sight.
constexpr unsigned char kAloneFlags =
    DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
constexpr unsigned char kMeetingFlags =
    kAloneFlags | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;

dtCrowdAgentParams CrowdParams(const NavigationAgent& agent) {
    dtCrowdAgentParams params{};
    params.radius = agent.radius();
    params.height = agent.height();
    params.maxAcceleration = agent.acceleration();
    // Update skips stopped agents, so the braking cap does not overwrite this zero.
    params.maxSpeed = agent.isStopped() ? 0.f : agent.speed();
    // This also bounds MeetingInSight, which only sees neighbours the crowd found: at radius 0.2
    // that is within 2.4.
    params.collisionQueryRange = agent.radius() * 12.f;
    params.pathOptimizationRange = agent.radius() * 30.f;
    params.separationWeight = 2.f;
    params.updateFlags = kMeetingFlags;  // until the crowd has looked for neighbours
    params.obstacleAvoidanceType = kAvoidanceType;
    params.queryFilterType = 0;
    return params;
}

// Builds the crowd aside, so a failure leaves the mesh's present one in use. Success replaces it
// and empties mesh.agents, whose index is the crowd's slot number; a caller that wants to carry
// agents over must collect them first, as GrowCrowd does.
bool MakeCrowd(SurfaceMesh& mesh, int capacity) {
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(capacity, std::max(1.f, mesh.crowdAgentRadius * 4), mesh.mesh.get()))
        return false;
    // Avoidance samples 7 directions on 2 rings, refined twice: smooth enough, a third of the cost
    // of the finest setting.
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(kAvoidanceType);
    avoidance.horizTime = kAvoidanceHorizon;
    avoidance.adaptiveDivs = 7;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(kAvoidanceType, &avoidance);
    mesh.crowd = std::move(crowd);
    mesh.agents.assign(static_cast<std::size_t>(capacity), nullptr);
    return true;
}

NavigationSystem::NavigationSystem(World& world) : _owner(world) {
    world.AddFrameStep(FramePhase::Navigation, [this] { Update(); });
}

NavigationSystem::~NavigationSystem() {
    for (NavigationAgent* agent : _agents) {
        agent->_surfaceInternal = nullptr;
        agent->_slotInternal = -1;
    }
}

void NavigationSystem::AddSurface(NavigationSurface& surface) {
    if (std::find(_surfaces.begin(), _surfaces.end(), &surface) == _surfaces.end())
        _surfaces.push_back(&surface);
}

// Does not touch agents: OnDisabled clears the surface first, which detaches those it carries.
void NavigationSystem::RemoveSurface(NavigationSurface& surface) {
    Erase(_surfaces, &surface);
}

// An agent that finds no mesh stays in _agents, and MeshChanged tries it again after the next
// build.
void NavigationSystem::AddAgent(NavigationAgent& agent) {
    if (std::find(_agents.begin(), _agents.end(), &agent) == _agents.end())
        _agents.push_back(&agent);
    if (TryPlace(agent) && agent._hasDestinationInternal && !agent._arrivedInternal)
        RequestDestination(agent);
}

void NavigationSystem::RemoveAgent(NavigationAgent& agent) {
    Detach(agent);
    Erase(_agents, &agent);
}

// Also accepts an agent that is not placed, which lets TryPlace call it first in every case. The
// crowd's slot and the agents entry are released together, since Update uses one to find the
// other.
void NavigationSystem::Detach(NavigationAgent& agent) {
    NavigationSurface* surface = agent._surfaceInternal;
    if (surface && surface->_meshInternal && agent._slotInternal >= 0) {
        SurfaceMesh& mesh = *surface->_meshInternal;
        mesh.crowd->removeAgent(agent._slotInternal);
        mesh.agents[static_cast<std::size_t>(agent._slotInternal)] = nullptr;
    }
    agent._surfaceInternal = nullptr;
    agent._slotInternal = -1;
}

void NavigationSystem::DetachAll(NavigationSurface& surface) {
    for (NavigationAgent* agent : _agents) {
        if (agent->_surfaceInternal == &surface) Detach(*agent);
    }
}

// Picks the surface whose nearest point is closest, comparing in world space because each surface
// searches in its own; on a tie the one listed first wins. The agent is detached at the start, so
// a false result leaves it on no mesh.
bool NavigationSystem::TryPlace(NavigationAgent& agent) {
    Detach(agent);
    const Vec3 position = agent.transform().position();
    const Vec3 extents = PlacementExtents(agent);
    NavigationSurface* best = nullptr;
    Vec3 bestPoint{0, 0, 0};
    float bestDistance = 0;
    for (NavigationSurface* surface : _surfaces) {
        Vec3 point;
        if (!surface->SampleLocal(surface->transform().InverseTransformPoint(position), extents,
                                  point))
            continue;
        const float distance = glm::length(surface->transform().TransformPoint(point) - position);
        if (!best || distance < bestDistance) {
            best = surface;
            bestPoint = point;
            bestDistance = distance;
        }
    }
    if (!best) return false;
    SurfaceMesh& mesh = *best->_meshInternal;
    const dtCrowdAgentParams params = CrowdParams(agent);
    int slot = mesh.crowd->addAgent(&bestPoint.x, &params);
    // addAgent gives -1 when every slot is taken. GrowCrowd swaps mesh.crowd but keeps the
    // SurfaceMesh, so the reference stays valid and the second try reaches the larger crowd.
    if (slot < 0 && GrowCrowd(*best)) slot = mesh.crowd->addAgent(&bestPoint.x, &params);
    if (slot < 0) {
        if (!best->_crowdFullWarnedInternal) {
            best->_crowdFullWarnedInternal = true;
            LogWarning(Str("NavigationSurface on '", best->sceneObject().name(),
                           "': it carries at most ", mesh.agents.size(), " agents; '",
                           agent.sceneObject().name(), "' and any further ones stand still"));
        }
        return false;
    }
    mesh.agents[static_cast<std::size_t>(slot)] = &agent;
    agent._surfaceInternal = best;
    agent._slotInternal = slot;
    agent.transform().SetPosition(best->transform().TransformPoint(bestPoint));
    return true;
}

bool NavigationSystem::GrowCrowd(NavigationSurface& surface) {
    SurfaceMesh& mesh = *surface._meshInternal;
    // Capacity only doubles: from 64 slots the next step is 128, and if that exceeds
    // kMaxAgentsPerSurface the crowd stays at 64.
    const int capacity = static_cast<int>(mesh.agents.size()) * 2;
    if (capacity > kMaxAgentsPerSurface) return false;
    std::vector<NavigationAgent*> carried;
    for (NavigationAgent* agent : mesh.agents) {
        if (agent) carried.push_back(agent);
    }
    if (!MakeCrowd(mesh, capacity)) return false;
    for (NavigationAgent* agent : carried) {
        // These links still name slots of the old crowd. Without the reset, Detach inside TryPlace
        // would release the same number in the new crowd, where another agent may already stand.
        agent->_surfaceInternal = nullptr;
        agent->_slotInternal = -1;
        if (TryPlace(*agent) && agent->_hasDestinationInternal && !agent->_arrivedInternal)
            RequestDestination(*agent);
    }
    return true;
}

bool NavigationSystem::RequestDestination(NavigationAgent& agent) {
    if (!agent.isOnNavMesh()) return false;
    SurfaceMesh& mesh = *agent._surfaceInternal->_meshInternal;
    // The destination is kept in world space and converted at the time of the request. The crowd
    // then holds it in the surface's space, so a surface that moves later carries the target
    // along.
    const Vec3 target =
        agent._surfaceInternal->transform().InverseTransformPoint(agent._destinationInternal);
    const Vec3 extents = PlacementExtents(agent);
    dtPolyRef ref = 0;
    float nearest[3];
    mesh.query->findNearestPoly(&target.x, &extents.x, &mesh.filter, &ref, nearest);
    if (!ref) return false;
    agent._arrivedInternal = false;
    // This only queues the request; the path is found in later crowd updates, and DistanceToEnd
    // gives -1 until then.
    return mesh.crowd->requestMoveTarget(agent._slotInternal, ref, nearest);
}

void NavigationSystem::MeshChanged(NavigationSurface& surface) {
    for (NavigationAgent* agent : _agents) {
        // After a full build Clear has detached the surface's agents, so they take the second
        // branch; those standing on another surface are left there.
        const bool onThis = agent->_surfaceInternal == &surface;
        if (onThis) {
            // An agent that lost its footing (its tile went) is put down again.
            const dtCrowdAgent* crowdAgent =
                surface._meshInternal->crowd->getAgent(agent->_slotInternal);
            if (crowdAgent->state == DT_CROWDAGENT_STATE_INVALID && !TryPlace(*agent)) continue;
        } else if (agent->_surfaceInternal || !TryPlace(*agent)) {
            continue;
        }
        // Agents that had arrived are included, unlike in AddAgent: RequestDestination clears
        // their arrival and Update tests it again on the new mesh.
        if (agent->_hasDestinationInternal) RequestDestination(*agent);
    }
}

const dtCrowdAgent* NavigationSystem::CrowdAgentOf(const NavigationAgent& agent) {
    if (!agent.isOnNavMesh()) return nullptr;
    const dtCrowdAgent* crowdAgent =
        agent._surfaceInternal->_meshInternal->crowd->getAgent(agent._slotInternal);
    return crowdAgent && crowdAgent->active ? crowdAgent : nullptr;
}

namespace {
// Whether `a` and one of the neighbours the crowd found for it are closing in on each other and,
// keeping their velocities, come within three times their radii together in the next two seconds
// (looking further ahead than avoidance does lets it start early). Walkers side by side on
// parallel ways, or parting, never meet.
bool MeetingInSight(dtCrowd& crowd, const dtCrowdAgent& a) {
    constexpr float kLookahead = 2.f * kAvoidanceHorizon;
    for (int i = 0; i < a.nneis; ++i) {
        const dtCrowdAgent& b = *crowd.getAgent(a.neis[i].idx);
        const Vec2 apart{b.npos[0] - a.npos[0], b.npos[2] - a.npos[2]};
        const Vec2 closing{b.vel[0] - a.vel[0], b.vel[2] - a.vel[2]};
        // Positive only while the gap shrinks, which also rules out a zero divisor below. Take a
        // at (0, 0) moving at (1, 0) and b at (2, 1) moving at (-1, 0): closing is (-2, 0),
        // approach 4, when 4 / 4 = 1 s and nearest (0, 1). With radii of 0.2 reach is 1.2, so they
        // meet.
        const float approach = -glm::dot(apart, closing);
        if (approach <= 0) continue;
        const float when = std::min(approach / glm::dot(closing, closing), kLookahead);
        const Vec2 nearest = apart + closing * when;
        const float reach = 3.f * (a.params.radius + b.params.radius);
        if (glm::dot(nearest, nearest) < reach * reach) return true;
    }
    return false;
}

// Along the crowd's corners to the end of a complete path; -1 when the end is not in sight.
float DistanceToEnd(const dtCrowdAgent& a) {
    // The crowd keeps only the next few corners, so the END flag shows up only near the goal. The
    // corridor must also finish on the target's polygon, which excludes partial paths. ncorners is
    // tested before it serves as an index.
    if (a.targetState != DT_CROWDAGENT_TARGET_VALID || a.corridor.getLastPoly() != a.targetRef ||
        a.ncorners == 0 || !(a.cornerFlags[a.ncorners - 1] & DT_STRAIGHTPATH_END)) {
        return -1;
    }
    float remaining = 0;
    const float* at = a.npos;
    for (int i = 0; i < a.ncorners; ++i) {
        remaining += dtVdist(at, &a.cornerVerts[i * 3]);
        at = &a.cornerVerts[i * 3];
    }
    return remaining;
}
}  // namespace

void NavigationSystem::Update() {
    const float dt = _owner.time().deltaTime;
    if (!(dt > 0)) return;
    for (NavigationSurface* surface : _surfaces) {
        SurfaceMesh* mesh = surface->_meshInternal.get();
        if (!mesh) continue;
        // Braking: near the end of its path an agent slows so that it stops there instead of
        // running past (the crowd's acceleration limit would carry it on). Avoidance follows
        // the neighbours the crowd found last frame.
        for (NavigationAgent* agent : mesh->agents) {
            if (!agent || agent->isStopped()) continue;
            const dtCrowdAgent* a = mesh->crowd->getAgent(agent->_slotInternal);
            if (!a->active) continue;
            const float remaining = DistanceToEnd(*a);
            float cap = agent->speed();
            // Follows v * v = 2 * a * d with 80% of the acceleration, which leaves a margin: at
            // acceleration 8 with 0.5 left, the cap is sqrt(6.4), about 2.53. A remaining of -1
            // means no braking yet.
            if (remaining >= 0)
                cap = std::min(cap, std::sqrt(2.f * 0.8f * agent->acceleration() * remaining));
            const unsigned char flags =
                MeetingInSight(*mesh->crowd, *a) ? kMeetingFlags : kAloneFlags;
            if (std::abs(cap - a->params.maxSpeed) > 1e-4f || flags != a->params.updateFlags) {
                dtCrowdAgentParams params = a->params;
                params.maxSpeed = cap;
                params.updateFlags = flags;
                mesh->crowd->updateAgentParameters(agent->_slotInternal, &params);
            }
        }
        mesh->crowd->update(dt, nullptr);
        // The crowd works in the surface's space, so applying the current matrix every frame
        // carries even standing agents along with a moving surface.
        const Mat4 toWorld = surface->transform().localToWorldMatrix();
        for (NavigationAgent* agent : mesh->agents) {
            if (!agent) continue;
            const dtCrowdAgent* crowdAgent = mesh->crowd->getAgent(agent->_slotInternal);
            if (!crowdAgent->active || crowdAgent->state != DT_CROWDAGENT_STATE_WALKING) continue;
            Transform& transform = agent->transform();
            const Vec3 position = Vec3(
                toWorld * Vec4(crowdAgent->npos[0], crowdAgent->npos[1], crowdAgent->npos[2], 1.f));
            if (position != transform.position()) transform.SetPosition(position);
            // The vertical part is dropped so that an agent on a slope turns about the surface's
            // up without tilting.
            const Vec3 velocity{crowdAgent->vel[0], 0, crowdAgent->vel[2]};
            if (glm::length(velocity) > 1e-3f && agent->angularSpeed() > 0) {
                const Vec3 up = glm::normalize(Vec3(toWorld * Vec4(kUp, 0.f)));
                const Quat want =
                    LookRotation(glm::normalize(Vec3(toWorld * Vec4(velocity, 0.f))), up);
                const Quat now = transform.rotation();
                const float angle =
                    glm::degrees(glm::angle(glm::normalize(glm::inverse(now) * want)));
                // The most it may turn this frame, in degrees: 120 per second over 0.02 s is 2.4,
                // so a 90 degree turn advances by 2.4 / 90 of the slerp.
                const float step = agent->angularSpeed() * dt;
                if (angle > 1e-3f)
                    transform.SetRotation(glm::slerp(now, want, std::min(1.f, step / angle)));
            }
            if (!agent->_hasDestinationInternal || agent->_arrivedInternal) continue;
            const float remaining = DistanceToEnd(*crowdAgent);
            // The lower bound matters: without it the -1 of a path with no end in sight would
            // count as reached. The floor of 0.05 lets an agent with stopping distance 0 arrive
            // without hitting the point exactly.
            if (remaining >= 0 && remaining <= std::max(agent->stoppingDistance(), 0.05f)) {
                agent->_arrivedInternal = true;
                mesh->crowd->resetMoveTarget(agent->_slotInternal);
            }
        }
    }
}

}  // namespace engine::navigation_detail
