#include "engine/navigation/NavigationSurface.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/internal/NavigationSystem.h"
#include "engine/physics/Collider.h"

namespace engine {
namespace {

using navigation_detail::NavigationSystem;
using navigation_detail::SurfaceMesh;

constexpr unsigned short kWalkFlag = 1;
using navigation_detail::kAvoidanceType;
// Detour's 32-bit polygon references leave 22 bits for tile and polygon numbers.
constexpr int kTileAndPolyBits = 22;

std::uint64_t Mix(std::uint64_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

std::uint64_t HashFloats(const float* values, int count, std::uint64_t seed) noexcept {
    std::uint64_t h = seed;
    for (int i = 0; i < count; ++i) h = Mix(h ^ std::bit_cast<std::uint32_t>(values[i]));
    return h;
}

void Check(const char* name, float value, bool ok) {
    if (!ok)
        throw InvalidArgumentError(
            Str("NavigationSurface: setting ", name, " is out of range: ", value));
}

template <class T>
using RecastPtr = std::unique_ptr<T, void (*)(T*)>;

// The geometry of one build: triangles (nine floats each), their walkable marks and hashes.
struct Geometry {
    std::vector<float> vertices;
    std::vector<unsigned char> areas;
    std::vector<std::uint64_t> hashes;
    Vec3 min{0, 0, 0}, max{0, 0, 0};
    [[nodiscard]] int count() const noexcept { return static_cast<int>(areas.size()); }
};

Geometry Collect(const NavigationSurface& surface) {
    std::vector<Collider*> colliders;
    if (surface.collectObjects() == NavigationSurface::CollectObjects::Children) {
        surface.sceneObject().GetComponentsInChildren(colliders);
    } else {
        colliders = surface.world().FindObjectsOfType<Collider>();
    }
    const LayerMask mask = surface.layerMask();
    // The mesh lives in the surface's own space, so it moves with the surface (a level sliding
    // in) and a rebuild after such a move finds its tiles unchanged.
    const Mat4 toSurface = surface.transform().worldToLocalMatrix();
    const float walkableY = std::cos(glm::radians(surface.settings().agentSlope));
    std::vector<Vec3> points;
    Geometry geometry;
    for (const Collider* collider : colliders) {
        if (!collider->isActiveAndEnabled() || collider->isTrigger()) continue;
        if (!((mask >> collider->sceneObject().layer()) & 1u)) continue;
        if (surface.IsExcludedFromBuild(collider->sceneObject())) continue;
        points.clear();
        collider->AppendWorldTriangles(points);
        for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
            const Vec3 a = Vec3(toSurface * Vec4(points[i], 1.f));
            const Vec3 b = Vec3(toSurface * Vec4(points[i + 1], 1.f));
            const Vec3 c = Vec3(toSurface * Vec4(points[i + 2], 1.f));
            const Vec3 cross = glm::cross(b - a, c - a);
            const float length = glm::length(cross);
            if (!(length > 0)) continue;
            geometry.areas.push_back(cross.y / length > walkableY ? RC_WALKABLE_AREA
                                                                  : RC_NULL_AREA);
            const float v[9] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
            geometry.vertices.insert(geometry.vertices.end(), v, v + 9);
            // Order-independent tile inputs: each triangle hashed alone, tiles sum them.
            geometry.hashes.push_back(HashFloats(v, 9, geometry.areas.back()));
            const Vec3 lo = glm::min(a, glm::min(b, c)), hi = glm::max(a, glm::max(b, c));
            if (geometry.areas.size() == 1) {
                geometry.min = lo;
                geometry.max = hi;
            } else {
                geometry.min = glm::min(geometry.min, lo);
                geometry.max = glm::max(geometry.max, hi);
            }
        }
    }
    return geometry;
}

struct TileConfig {
    rcConfig config{};
    float agentHeight = 0, agentRadius = 0, agentClimb = 0;
};

// Builds one tile's Detour data from the triangles overlapping it; nullptr when it has no
// walkable polygons.
unsigned char* BuildTile(const TileConfig& tc, const Geometry& geometry,
                         const std::vector<int>& tris, int tx, int tz, const SurfaceMesh& grid,
                         int& dataSize) {
    rcContext context(false);
    rcConfig cfg = tc.config;
    cfg.bmin[0] = grid.origin.x + static_cast<float>(tx) * grid.tileWorld -
                  static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[1] = grid.origin.y;
    cfg.bmin[2] = grid.origin.z + static_cast<float>(tz) * grid.tileWorld -
                  static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] = grid.origin.x + static_cast<float>(tx + 1) * grid.tileWorld +
                  static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[1] = grid.ceiling;
    cfg.bmax[2] = grid.origin.z + static_cast<float>(tz + 1) * grid.tileWorld +
                  static_cast<float>(cfg.borderSize) * cfg.cs;

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield(), rcFreeHeightField);
    if (!solid || !rcCreateHeightfield(&context, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        return nullptr;
    }
    std::vector<float> vertices;
    std::vector<unsigned char> areas;
    vertices.reserve(tris.size() * 9);
    areas.reserve(tris.size());
    for (int t : tris) {
        const float* v = &geometry.vertices[static_cast<std::size_t>(t) * 9];
        vertices.insert(vertices.end(), v, v + 9);
        areas.push_back(geometry.areas[static_cast<std::size_t>(t)]);
    }
    if (!rcRasterizeTriangles(&context, vertices.data(), areas.data(),
                              static_cast<int>(areas.size()), *solid, cfg.walkableClimb)) {
        return nullptr;
    }
    rcFilterLowHangingWalkableObstacles(&context, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> compact(rcAllocCompactHeightfield(), rcFreeCompactHeightfield);
    if (!compact || !rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb,
                                               *solid, *compact)) {
        return nullptr;
    }
    if (!rcErodeWalkableArea(&context, cfg.walkableRadius, *compact)) return nullptr;
    if (!rcBuildRegionsMonotone(&context, *compact, cfg.borderSize, cfg.minRegionArea,
                                cfg.mergeRegionArea)) {
        return nullptr;
    }
    RecastPtr<rcContourSet> contours(rcAllocContourSet(), rcFreeContourSet);
    if (!contours || !rcBuildContours(&context, *compact, cfg.maxSimplificationError,
                                      cfg.maxEdgeLen, *contours)) {
        return nullptr;
    }
    if (contours->nconts == 0) return nullptr;
    RecastPtr<rcPolyMesh> polys(rcAllocPolyMesh(), rcFreePolyMesh);
    if (!polys || !rcBuildPolyMesh(&context, *contours, cfg.maxVertsPerPoly, *polys))
        return nullptr;
    if (polys->npolys == 0) return nullptr;
    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail(), rcFreePolyMeshDetail);
    if (!detail || !rcBuildPolyMeshDetail(&context, *polys, *compact, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail)) {
        return nullptr;
    }
    rcPolyMesh& pm = *polys;
    for (int i = 0; i < pm.npolys; ++i)
        pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pm.verts;
    params.vertCount = pm.nverts;
    params.polys = pm.polys;
    params.polyAreas = pm.areas;
    params.polyFlags = pm.flags;
    params.polyCount = pm.npolys;
    params.nvp = pm.nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = tc.agentHeight;
    params.walkableRadius = tc.agentRadius;
    params.walkableClimb = tc.agentClimb;
    params.tileX = tx;
    params.tileY = tz;
    params.tileLayer = 0;
    rcVcopy(params.bmin, pm.bmin);
    rcVcopy(params.bmax, pm.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return nullptr;
    return data;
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
    _settings = s;
}

void NavigationSurface::OnEnabled() {
    NavigationSystem::Of(world()).AddSurface(*this);
}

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
    const Geometry geometry = Collect(*this);
    NavigationSystem& system = NavigationSystem::Of(world());
    if (geometry.count() == 0) {
        LogWarning(Str("NavigationSurface on '", sceneObject().name(),
                       "': no colliders on its layers to build from"));
        Clear();
        return;
    }
    const NavigationBuildSettings& s = _settings;
    TileConfig tc;
    rcConfig& cfg = tc.config;
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 4;
    cfg.mergeRegionArea = 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    tc.agentHeight = s.agentHeight;
    tc.agentRadius = s.agentRadius;
    tc.agentClimb = s.agentClimb;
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
    SurfaceMesh* grid = _meshInternal.get();
    const bool keepGrid = onlyChangedTiles && grid && grid->settingsHash == settingsHash &&
                          geometry.min.y >= grid->origin.y && geometry.max.y <= grid->ceiling;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    if (!keepGrid) {
        auto fresh = std::make_unique<SurfaceMesh>();
        fresh->tileWorld = tileWorld;
        fresh->origin = {geometry.min.x, geometry.min.y - 2.f, geometry.min.z};
        fresh->ceiling = geometry.max.y + 2.f + s.agentHeight;
        const double tiles = std::ceil((geometry.max.x - geometry.min.x) / tileWorld + 1) *
                             std::ceil((geometry.max.z - geometry.min.z) / tileWorld + 1);
        // Room for four times the first extent, so pieces can land beyond it later.
        const int tileBits = std::clamp(static_cast<int>(std::ceil(std::log2(tiles * 4))), 8, 14);
        if (tiles > static_cast<double>(1 << tileBits)) {
            throw InvalidArgumentError(Str("NavigationSurface on '", sceneObject().name(),
                                           "': ", tiles,
                                           " tiles are too many; raise _tileSize or _cellSize"));
        }
        dtNavMeshParams params{};
        params.orig[0] = fresh->origin.x;
        params.orig[1] = fresh->origin.y;
        params.orig[2] = fresh->origin.z;
        params.tileWidth = tileWorld;
        params.tileHeight = tileWorld;
        params.maxTiles = 1 << tileBits;
        params.maxPolys = 1 << (kTileAndPolyBits - tileBits);
        fresh->mesh.reset(dtAllocNavMesh());
        fresh->query.reset(dtAllocNavMeshQuery());
        fresh->crowdAgentRadius = s.agentRadius;
        if (!fresh->mesh || dtStatusFailed(fresh->mesh->init(&params)) || !fresh->query ||
            dtStatusFailed(fresh->query->init(fresh->mesh.get(), 2048)) ||
            !navigation_detail::MakeCrowd(*fresh, navigation_detail::kFirstCrowdCapacity)) {
            throw InvalidOperationError(Str("NavigationSurface on '", sceneObject().name(),
                                            "': the navigation mesh could not be set up"));
        }
        fresh->filter.setIncludeFlags(kWalkFlag);
        fresh->settingsHash = settingsHash;
        Clear();
        _meshInternal = std::move(fresh);
        grid = _meshInternal.get();
    }
    grid->bounds = Bounds::FromMinMax(geometry.min, geometry.max);

    // The tiles that the geometry (with each tile's border) touches, and their triangles.
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    auto tileOf = [&](float value, float origin) {
        return static_cast<int>(std::floor((value - origin) / tileWorld));
    };
    const int x0 = tileOf(geometry.min.x - border, grid->origin.x),
              x1 = tileOf(geometry.max.x + border, grid->origin.x);
    const int z0 = tileOf(geometry.min.z - border, grid->origin.z),
              z1 = tileOf(geometry.max.z + border, grid->origin.z);
    const int columns = x1 - x0 + 1;
    std::vector<std::vector<int>> bins(static_cast<std::size_t>(columns * (z1 - z0 + 1)));
    for (int t = 0; t < geometry.count(); ++t) {
        const float* v = &geometry.vertices[static_cast<std::size_t>(t) * 9];
        const int tx0 = tileOf(std::min({v[0], v[3], v[6]}) - border, grid->origin.x);
        const int tx1 = tileOf(std::max({v[0], v[3], v[6]}) + border, grid->origin.x);
        const int tz0 = tileOf(std::min({v[2], v[5], v[8]}) - border, grid->origin.z);
        const int tz1 = tileOf(std::max({v[2], v[5], v[8]}) + border, grid->origin.z);
        for (int z = tz0; z <= tz1; ++z) {
            for (int x = tx0; x <= tx1; ++x)
                bins[static_cast<std::size_t>((z - z0) * columns + (x - x0))].push_back(t);
        }
    }

    grid->builtLastTime = 0;
    auto dropTile = [&](int x, int z) {
        if (const dtTileRef old = grid->mesh->getTileRefAt(x, z, 0)) {
            grid->mesh->removeTile(old, nullptr, nullptr);
            --grid->tilesWithPolygons;
        }
    };
    // Tiles that the geometry has left go first.
    for (auto it = grid->tileHashes.begin(); it != grid->tileHashes.end();) {
        const int x = static_cast<int>(it->first >> 32),
                  z = static_cast<int>(it->first & 0xffffffffu);
        const bool inside = x >= x0 && x <= x1 && z >= z0 && z <= z1 &&
                            !bins[static_cast<std::size_t>((z - z0) * columns + (x - x0))].empty();
        if (inside) {
            ++it;
            continue;
        }
        dropTile(x, z);
        ++grid->builtLastTime;
        it = grid->tileHashes.erase(it);
    }
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const std::vector<int>& tris =
                bins[static_cast<std::size_t>((z - z0) * columns + (x - x0))];
            if (tris.empty()) continue;
            std::uint64_t hash = settingsHash;
            for (int t : tris) hash += geometry.hashes[static_cast<std::size_t>(t)];
            const std::uint64_t key =
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                static_cast<std::uint32_t>(z);
            auto [entry, added] = grid->tileHashes.try_emplace(key, hash);
            if (!added && entry->second == hash) continue;
            entry->second = hash;
            ++grid->builtLastTime;
            dropTile(x, z);
            int size = 0;
            unsigned char* data = BuildTile(tc, geometry, tris, x, z, *grid, size);
            if (!data) continue;
            if (dtStatusFailed(grid->mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                LogWarning(Str("NavigationSurface on '", sceneObject().name(), "': tile (", x, ", ",
                               z, ") could not be added; the mesh holds at most ",
                               grid->mesh->getMaxTiles(), " tiles"));
                continue;
            }
            ++grid->tilesWithPolygons;
        }
    }
    system.MeshChanged(*this);
}

void RegisterNavigationTypes() {
    ComponentTypes::Register<NavigationSurface>();
    ComponentTypes::Register<NavigationAgent>();
}

}  // namespace engine
