/*
 * Turns colliders into a tiled Detour navigation mesh and answers nearest-point queries on it.
 * Build and Rebuild both run BuildInternal, which refreshes the collider inputs, keeps or replaces
 * the tile grid, lists colliders per tile and rebuilds the tiles whose summed hash changed. Tile
 * data is computed on the tile workers but added to the mesh on the calling thread, after which
 * MeshChanged places agents again. The mesh's tiles hold raw pointers into the inputs, so the two
 * must change together.
 */
#include "engine/navigation/NavigationSurface.h"

#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/internal/NavigationSystem.h"
#include "engine/navigation/internal/TileWorkers.h"
#include "engine/physics/Collider.h"

namespace engine {
namespace {

using navigation_detail::NavigationSystem;
using navigation_detail::SurfaceMesh;

using navigation_detail::HashFloats;
using navigation_detail::kAvoidanceType;
using navigation_detail::kWalkFlag;
// Detour's 32-bit polygon references leave 22 bits for tile and polygon numbers.
constexpr int kTileAndPolyBits = 22;

// `ok` is the condition that must hold, so a NaN setting is refused too: each comparison with NaN
// is false.
void Check(const char* name, float value, bool ok) {
    if (!ok)
        throw InvalidArgumentError(
            Str("NavigationSurface: setting ", name, " is out of range: ", value));
}

}  // namespace

NavigationSurface::NavigationSurface() = default;
NavigationSurface::~NavigationSurface() = default;

void NavigationSurface::VisitFields(FieldVisitor& visitor) {
    visitor("_layerMask", _layerMask);
    visitor("_collectObjects", _collectObjects);
    visitor("_agentRadius", _settings.agentRadius);
    visitor("_agentHeight", _settings.agentHeight);
    visitor("_agentClimb", _settings.agentClimb);
    visitor("_agentSlope", _settings.agentSlope);
    visitor("_cellSize", _settings.cellSize);
    visitor("_cellHeight", _settings.cellHeight);
    visitor("_tileSize", _settings.tileSize);
}

void NavigationSurface::SetSettings(const NavigationBuildSettings& s) {
    Check("agentRadius", s.agentRadius, s.agentRadius > 0);
    Check("agentHeight", s.agentHeight, s.agentHeight > 0);
    Check("agentClimb", s.agentClimb, s.agentClimb >= 0);
    Check("agentSlope", s.agentSlope, s.agentSlope > 0 && s.agentSlope < 90);
    Check("cellSize", s.cellSize, s.cellSize > 0);
    Check("cellHeight", s.cellHeight, s.cellHeight > 0);
    Check("tileSize", static_cast<float>(s.tileSize), s.tileSize >= 8 && s.tileSize <= 1024);
    // Assigned only after every check has passed, so a refused call leaves the former settings
    // whole. An existing mesh is unaffected until the next build compares hashes.
    _settings = s;
}

void NavigationSurface::OnEnabled() {
    NavigationSystem::Of(world()).AddSurface(*this);
}

// The mesh goes with the surface, so enabling it again needs a new build. _inputsInternal
// survives, and a Rebuild can start from the colliders already read.
void NavigationSurface::OnDisabled() {
    Clear();
    if (auto* system = world().FindSystem<NavigationSystem>()) system->RemoveSurface(*this);
}

bool NavigationSurface::hasMesh() const noexcept {
    return _meshInternal && _meshInternal->tilesWithPolygons > 0;
}

Bounds NavigationSurface::meshBounds() const noexcept {
    return _meshInternal ? _meshInternal->bounds : Bounds{};
}

int NavigationSurface::tilesBuiltLastTime() const noexcept {
    return _meshInternal ? _meshInternal->builtLastTime : 0;
}

int NavigationSurface::tileCount() const noexcept {
    return _meshInternal ? _meshInternal->tilesWithPolygons : 0;
}

bool NavigationSurface::SamplePosition(Vec3 point, Vec3 searchExtents, Vec3& onMesh) const {
    Vec3 local;
    if (!SampleLocal(transform().InverseTransformPoint(point), searchExtents, local)) return false;
    onMesh = transform().TransformPoint(local);
    return true;
}

bool NavigationSurface::SampleLocal(Vec3 point, Vec3 searchExtents, Vec3& onMesh) const {
    if (!hasMesh()) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    _meshInternal->query->findNearestPoly(&point.x, &searchExtents.x, &_meshInternal->filter, &ref,
                                          nearest);
    // Detour reports success even when the box holds no polygon; a zero ref is the sign of a miss,
    // and nearest then means nothing.
    if (!ref) return false;
    onMesh = {nearest[0], nearest[1], nearest[2]};
    return true;
}

void NavigationSurface::Build() {
    BuildInternal(false);
}

void NavigationSurface::Rebuild() {
    BuildInternal(true);
}

void NavigationSurface::Clear() {
    if (!_meshInternal) return;
    // Agents leave first: Detach calls into the crowd that _meshInternal owns, which the reset
    // below destroys.
    if (auto* system = world().FindSystem<NavigationSystem>()) system->DetachAll(*this);
    _meshInternal.reset();
}

void NavigationSurface::SetExcludedFromBuild(SceneObject& object, bool excluded) {
    std::erase_if(_excludedInternal,
                  [&](const Handle<SceneObject>& h) { return !h.IsAlive() || h.get() == &object; });
    if (excluded) _excludedInternal.emplace_back(&object);
}

bool NavigationSurface::IsExcludedFromBuild(const SceneObject& object) const noexcept {
    if (_excludedInternal.empty()) return false;
    // Starts at the object itself and climbs to the root, so one entry covers a whole subtree.
    for (const SceneObject* at = &object; at; at = at->parent()) {
        for (const Handle<SceneObject>& excluded : _excludedInternal) {
            if (excluded.get() == at) return true;
        }
    }
    return false;
}

void NavigationSurface::BuildInternal(bool onlyChangedTiles) {
    SetSettings(_settings);  // a designer's data may hold anything: check before use
    if (!isActiveAndEnabled()) {
        throw InvalidOperationError(Str("NavigationSurface::Build on '", sceneObject().name(),
                                        "': the surface is disabled or its object inactive"));
    }
    // Build throws the collected inputs away and reads the colliders anew; Rebuild keeps them, so
    // Refresh can report what was removed or changed since.
    if (!onlyChangedTiles || !_inputsInternal)
        _inputsInternal = std::make_unique<navigation_detail::SurfaceInputs>();
    navigation_detail::SurfaceInputs& inputs = *_inputsInternal;
    navigation_detail::SurfaceInputs::Changes changes;
    inputs.Refresh(*this, changes);
    NavigationSystem& system = NavigationSystem::Of(world());
    if (inputs.triangleCount() == 0) {
        LogWarning(Str("NavigationSurface on '", sceneObject().name(),
                       "': no colliders on its layers to build from"));
        Clear();
        return;
    }
    const NavigationBuildSettings& s = _settings;
    navigation_detail::TileGrid tiling = navigation_detail::TileGridFor(s);
    // These seven values decide whether a grid may be kept. A new setting must be added here and
    // to the count passed to HashFloats, or Rebuild would keep tiles built with its old value.
    const float settingsValues[] = {s.agentRadius,
                                    s.agentHeight,
                                    s.agentClimb,
                                    s.agentSlope,
                                    s.cellSize,
                                    s.cellHeight,
                                    static_cast<float>(s.tileSize)};
    const std::uint64_t settingsHash = HashFloats(settingsValues, 7, 0x5eed);

    // A rebuild keeps the mesh (so agents keep their place on it) while the settings and the
    // height range hold; tiles are addressed by grid coordinates, so the geometry may spread.
    const Vec3 low = inputs.min(), high = inputs.max();
    SurfaceMesh* grid = _meshInternal.get();
    // Build always takes the other branch. The height test uses the padded limits set below: with
    // geometry from 0 to 3 and agentHeight 1, the origin lies at -2 and the ceiling at 6, and a
    // Rebuild keeps the mesh while everything stays between them.
    const bool keepGrid = onlyChangedTiles && grid && grid->settingsHash == settingsHash &&
                          low.y >= grid->grid.origin.y && high.y <= grid->grid.ceiling;
    std::vector<navigation_detail::TileKey> dirty;
    // Enters the collider in every tile of its range or takes it out, and marks those tiles dirty
    // either way. When delisting, input.tiles must still hold the old range. operator[] creates
    // missing tiles, so every dirty key has an entry for the build loop to find.
    auto list = [&](navigation_detail::ColliderInput& input, bool listed) {
        const navigation_detail::TileRange& r = input.tiles;
        for (int z = r.z0; z <= r.z1; ++z) {
            for (int x = r.x0; x <= r.x1; ++x) {
                const navigation_detail::TileKey key = navigation_detail::KeyOf(x, z);
                std::vector<navigation_detail::ColliderInput*>& colliders =
                    grid->tiles[key].colliders;
                if (listed) {
                    colliders.push_back(&input);
                } else {
                    std::erase(colliders, &input);
                }
                dirty.push_back(key);
            }
        }
    };
    if (!keepGrid) {
        auto fresh = std::make_unique<SurfaceMesh>();
        tiling.origin = {low.x, low.y - 2.f, low.z};
        tiling.ceiling = high.y + 2.f + s.agentHeight;
        fresh->grid = tiling;
        const float tileWorld = tiling.tileWorld;
        // A 32 by 32 area with tileWorld 3.2 gives 11 * 11 = 121 tiles; four times that is 484,
        // which needs 9 bits, so maxTiles becomes 512 and maxPolys 1 << 13 = 8192 per tile.
        const double tiles = std::ceil((high.x - low.x) / tileWorld + 1) *
                             std::ceil((high.z - low.z) / tileWorld + 1);
        // Room for four times the first extent, so pieces can land beyond it later.
        const int tileBits = std::clamp(static_cast<int>(std::ceil(std::log2(tiles * 4))), 8, 14);
        // The bits stop at 14, so this triggers only above 16384 tiles. More tile bits leave fewer
        // for polygons: at 14 each tile may hold 256.
        if (tiles > static_cast<double>(1 << tileBits)) {
            throw InvalidArgumentError(Str("NavigationSurface on '", sceneObject().name(),
                                           "': ", tiles,
                                           " tiles are too many; raise _tileSize or _cellSize"));
        }
        dtNavMeshParams params{};
        params.orig[0] = tiling.origin.x;
        params.orig[1] = tiling.origin.y;
        params.orig[2] = tiling.origin.z;
        params.tileWidth = tileWorld;
        params.tileHeight = tileWorld;
        params.maxTiles = 1 << tileBits;
        params.maxPolys = 1 << (kTileAndPolyBits - tileBits);
        fresh->mesh.reset(dtAllocNavMesh());
        fresh->query.reset(dtAllocNavMeshQuery());
        fresh->crowdAgentRadius = s.agentRadius;
        // The order matters: the query and the crowd are both set up on the initialised mesh, and
        // MakeCrowd reads the crowdAgentRadius set above. 2048 limits the nodes one search of this
        // query may use.
        if (!fresh->mesh || dtStatusFailed(fresh->mesh->init(&params)) || !fresh->query ||
            dtStatusFailed(fresh->query->init(fresh->mesh.get(), 2048)) ||
            !navigation_detail::MakeCrowd(*fresh, navigation_detail::kFirstCrowdCapacity)) {
            throw InvalidOperationError(Str("NavigationSurface on '", sceneObject().name(),
                                            "': the navigation mesh could not be set up"));
        }
        // Serves the nearest-point lookups, which skip polygons without this flag; the crowd plans
        // with a filter of its own.
        fresh->filter.setIncludeFlags(kWalkFlag);
        fresh->settingsHash = settingsHash;
        Clear();
        _meshInternal = std::move(fresh);
        grid = _meshInternal.get();
        for (const std::uint64_t key : changes.removed) inputs.Erase(key);
        inputs.ForgetTiles();
        for (auto& [key, input] : inputs.colliders()) {
            if (input.triangleCount() == 0) continue;
            input.tiles = grid->grid.TilesOf(input.min, input.max);
            list(input, true);
        }
    } else {
        // What left the build goes from its tiles' lists; what changed moves to its new tiles.
        for (const std::uint64_t key : changes.removed) {
            // Delisting comes before Erase, because the tiles hold pointers to the very input that
            // Erase discards.
            list(inputs.colliders().at(key), false);
            inputs.Erase(key);
        }
        for (navigation_detail::ColliderInput* input : changes.changed) {
            // A moved collider leaves its old tiles before its range is replaced, then enters the
            // new ones, so both sets become dirty.
            list(*input, false);
            input->tiles = input->triangleCount() == 0 ? navigation_detail::TileRange{}
                                                       : grid->grid.TilesOf(input->min, input->max);
            list(*input, true);
        }
    }
    grid->bounds = Bounds::FromMinMax(low, high);
    std::sort(dirty.begin(), dirty.end());
    // Several colliders can mark the same tile. Each key must come up once, since an emptied tile
    // is erased from the map and a second lookup would find nothing.
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());

    grid->builtLastTime = 0;
    // The tiles to build are found first, then built at once on the tile workers, then added.
    struct Job {
        int x = 0, z = 0;
        SurfaceMesh::Tile* tile = nullptr;
        unsigned char* data = nullptr;
        int size = 0;
    };
    std::vector<Job> jobs;
    for (const navigation_detail::TileKey key : dirty) {
        const int x = navigation_detail::TileXOf(key), z = navigation_detail::TileZOf(key);
        auto entry = grid->tiles.find(key);
        SurfaceMesh::Tile& tile = entry->second;
        std::uint64_t hash = settingsHash;
        // A sum does not depend on the order of the list, which changes when a collider is
        // delisted and entered again. A tile whose colliders end up as they were is therefore
        // skipped.
        for (const navigation_detail::ColliderInput* input : tile.colliders) hash += input->hash;
        if (!tile.colliders.empty() && tile.built && tile.builtHash == hash) continue;
        const dtTileRef old = grid->mesh->getTileRefAt(x, z, 0);
        if (old) {
            // With null outputs Detour frees the tile's data itself, as DT_TILE_FREE_DATA made it
            // the owner.
            grid->mesh->removeTile(old, nullptr, nullptr);
            --grid->tilesWithPolygons;
        }
        if (tile.colliders.empty()) {
            // Ground that has left a tile drops it.
            if (tile.built) ++grid->builtLastTime;
            grid->tiles.erase(entry);
            continue;
        }
        tile.builtHash = hash;
        tile.built = true;
        ++grid->builtLastTime;
        navigation_detail::TileBuilder::MakeRoomForSpans(key, tile.colliders);
        jobs.push_back({x, z, &tile});
    }
    navigation_detail::TileWorkers& workers = navigation_detail::TileWorkers::Shared();
    grid->builders.resize(static_cast<std::size_t>(workers.slots()));
    workers.Run(static_cast<int>(jobs.size()), [&](int slot, int index) {
        // One builder per worker slot, made on first use and kept with the grid it was made for.
        // Jobs running at once must have different slots, or they would share a builder.
        auto& builder = grid->builders[static_cast<std::size_t>(slot)];
        if (!builder) builder = std::make_unique<navigation_detail::TileBuilder>(grid->grid);
        Job& job = jobs[static_cast<std::size_t>(index)];
        job.data = builder->Build(job.x, job.z, job.tile->colliders, job.size);
    });
    for (const Job& job : jobs) {
        if (!job.data) continue;
        if (dtStatusFailed(
                grid->mesh->addTile(job.data, job.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            // A failed addTile does not take the data over, so it is freed here; on success the
            // mesh owns it.
            dtFree(job.data);
            LogWarning(Str("NavigationSurface on '", sceneObject().name(), "': tile (", job.x, ", ",
                           job.z, ") could not be added; the mesh holds at most ",
                           grid->mesh->getMaxTiles(), " tiles"));
            continue;
        }
        ++grid->tilesWithPolygons;
    }
    system.MeshChanged(*this);
}

void RegisterNavigationTypes() {
    ComponentTypes::Register<NavigationSurface>();
    ComponentTypes::Register<NavigationAgent>();
}

}  // namespace engine
