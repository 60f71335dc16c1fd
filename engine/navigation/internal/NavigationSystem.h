#pragma once
// Internal to engine/navigation: the Detour meshes and crowds behind the navigation components.
// Only the module's .cpp files include this header.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/World.h"
#include "engine/navigation/Fwd.h"
#include "engine/navigation/internal/TileBuild.h"

namespace engine::navigation_detail {

// A surface's crowd starts this large and doubles whenever an agent finds it full, up to the
// ceiling; agents beyond the ceiling stand still (with one warning per surface).
inline constexpr int kFirstCrowdCapacity = 128;
inline constexpr int kMaxAgentsPerSurface = 4096;
inline constexpr unsigned char kAvoidanceType = 3;

struct MeshDeleter {
    void operator()(dtNavMesh* mesh) const noexcept { dtFreeNavMesh(mesh); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* query) const noexcept { dtFreeNavMeshQuery(query); }
};
struct CrowdDeleter {
    void operator()(dtCrowd* crowd) const noexcept { dtFreeCrowd(crowd); }
};

// One surface's mesh on a fixed grid of tiles, its query and its crowd.
struct SurfaceMesh {
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    dtQueryFilter filter;
    TileGrid grid;
    std::uint64_t settingsHash = 0;
    // The colliders each tile is built from, and the input of its last build.
    struct Tile {
        std::vector<ColliderInput*> colliders;
        std::uint64_t builtHash = 0;
        bool built = false;
    };
    std::unordered_map<TileKey, Tile> tiles;
    // A builder (its scratch memory) for each thread that builds tiles, made on its first tile.
    std::vector<std::unique_ptr<TileBuilder>> builders;
    std::vector<NavigationAgent*>
        agents;                     // by crowd slot; nullptr where free (its size is the capacity)
    float crowdAgentRadius = 0.2f;  // the largest agent radius the crowd plans for
    Bounds bounds;
    int builtLastTime = 0;
    int tilesWithPolygons = 0;
};

// Agent settings as the crowd takes them.
dtCrowdAgentParams CrowdParams(const NavigationAgent& agent);

// Gives `mesh` a new, empty crowd for `capacity` agents on its navigation mesh (the agents list
// is emptied to that size); false when the crowd cannot be made.
bool MakeCrowd(SurfaceMesh& mesh, int capacity);

class NavigationSystem final : public WorldSystem {
public:
    explicit NavigationSystem(World& world);
    ~NavigationSystem() override;
    static NavigationSystem& Of(World& world) { return world.System<NavigationSystem>(); }

    void AddSurface(NavigationSurface& surface);
    void RemoveSurface(NavigationSurface& surface);
    void AddAgent(NavigationAgent& agent);
    void RemoveAgent(NavigationAgent& agent);

    // Takes the agents of `surface` off its crowd (before the mesh or crowd is replaced).
    void DetachAll(NavigationSurface& surface);
    // After a build: re-places agents whose crowd was replaced or who were on no mesh, and
    // sends every agent with a destination on its way again.
    void MeshChanged(NavigationSurface& surface);
    // Puts the agent on the nearest surface mesh; false when none is near.
    bool TryPlace(NavigationAgent& agent);
    void Detach(NavigationAgent& agent);
    // Asks the crowd for a path to the agent's destination; false when it lies off the mesh.
    bool RequestDestination(NavigationAgent& agent);

    // The crowd's record of a placed agent, or nullptr.
    static const dtCrowdAgent* CrowdAgentOf(const NavigationAgent& agent);

    // Per frame: steps every crowd and moves the agents' transforms.
    void Update();

private:
    // Replaces the crowd of `surface` by one twice as large and puts its agents back where they
    // stand; false at the ceiling or when the crowd cannot be made.
    bool GrowCrowd(NavigationSurface& surface);

    World& _owner;
    std::vector<NavigationSurface*> _surfaces;
    std::vector<NavigationAgent*> _agents;
};

}  // namespace engine::navigation_detail
