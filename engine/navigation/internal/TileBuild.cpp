/*
 * Turns physics colliders into Detour tile data, redoing as little as possible on each rebuild. A
 * refresh walk reads the triangles of new or altered colliders into the surface's space and
 * reports which inputs differ by hash. Building a tile then rasterises each listed collider into a
 * scratch heightfield, keeps the resulting spans in that collider's input, merges the spans of all
 * its colliders into one field and takes that through Recast to Detour. The inputs carry state
 * from one stage to the next, so room for a tile's spans has to exist before that tile is built,
 * and the grid needs its origin and ceiling set before any box is computed.
 */
#include "engine/navigation/internal/TileBuild.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSurface.h"
#include "engine/physics/Physics.h"

namespace engine::navigation_detail {
namespace {

// Index in the upper half, generation in the lower: slot 2 with generation 5 gives 0x200000005. A
// later collider in the same slot gets another key as long as its generation differs.
std::uint64_t IdOf(const Collider& collider) noexcept {
    return (static_cast<std::uint64_t>(collider.slotIndex()) << 32) | collider.slotGeneration();
}

// Floats are compared exactly, so the smallest edit counts as another shape. Movement is not seen
// here; Refresh checks the transform's version for that.
bool SameShape(const ColliderShape& a, const ColliderShape& b) noexcept {
    return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height && a.direction == b.direction && a.mesh == b.mesh;
}

// Reads the collider's triangles into `input`, in the surface's space (`toSurface`), each marked
// walkable when its up-facing slope is gentle enough.
void ReadTriangles(const Collider& collider, const Mat4& toSurface, float walkableY,
                   std::vector<Vec3>& points, ColliderInput& input) {
    points.clear();
    collider.AppendWorldTriangles(points);
    input.vertices.clear();
    input.areas.clear();
    // Every read restarts from the same number, so equal triangles end in an equal sum and Refresh
    // can compare it with the sum of the read before.
    input.hash = 0x7a11;
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
        const Vec3 a = Vec3(toSurface * Vec4(points[i], 1.f));
        const Vec3 b = Vec3(toSurface * Vec4(points[i + 1], 1.f));
        const Vec3 c = Vec3(toSurface * Vec4(points[i + 2], 1.f));
        const Vec3 cross = glm::cross(b - a, c - a);
        const float length = glm::length(cross);
        // A triangle without area has no normal to judge. Written as a negation so that a NaN
        // length is dropped too, before the division below.
        if (!(length > 0)) continue;
        // The quotient is the cosine of the angle between normal and up. With a 45 degree limit
        // (0.707) a 30 degree ramp gives 0.866 and is walkable, a 60 degree one gives 0.5 and is
        // not; downward faces are negative. Unwalkable triangles stay in the input because they
        // still block space.
        const unsigned char area = cross.y / length > walkableY ? RC_WALKABLE_AREA : RC_NULL_AREA;
        const float v[9] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
        input.vertices.insert(input.vertices.end(), v, v + 9);
        input.areas.push_back(area);
        // Each triangle hashed alone and summed, so their order does not count.
        input.hash += HashFloats(v, 9, area);
        const Vec3 lo = glm::min(a, glm::min(b, c)), hi = glm::max(a, glm::max(b, c));
        // The area was pushed already, so a size of 1 means the first kept triangle, which starts
        // the box afresh. When no triangle is kept the box holds old values; Refresh checks the
        // count before using it.
        input.min = input.areas.size() == 1 ? lo : glm::min(input.min, lo);
        input.max = input.areas.size() == 1 ? hi : glm::max(input.max, hi);
    }
}

// Rounds down rather than toward zero: -0.1 with origin 0 and cell 0.2 is cell -1, where a bare
// cast would put it in cell 0.
int CellOf(float value, float origin, float cellSize) noexcept {
    return static_cast<int>(std::floor((value - origin) / cellSize));
}

template <class T>
using RecastPtr = std::unique_ptr<T, void (*)(T*)>;

// Hands every span of the columns x0..x1 by z0..z1 back to the heightfield's free list, as
// Recast frees spans, so the scratch field is empty again without a new allocation.
void EmptyColumns(rcHeightfield& field, int x0, int z0, int x1, int z1) {
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            // A reference to the column's head, so that each step unhooks a span from the field
            // itself and the column ends as nullptr.
            rcSpan*& column = field.spans[x + z * field.width];
            while (rcSpan* span = column) {
                column = span->next;
                span->next = field.freelist;
                field.freelist = span;
            }
        }
    }
}

}  // namespace

// The bits are hashed, not the values, so 0 and -0 differ. Mixing after each value is what makes
// the order count; a count of 0 returns the seed.
std::uint64_t HashFloats(const float* values, int count, std::uint64_t seed) noexcept {
    std::uint64_t h = seed;
    for (int i = 0; i < count; ++i) {
        h ^= std::bit_cast<std::uint32_t>(values[i]);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
    }
    return h;
}

TileGrid TileGridFor(const NavigationBuildSettings& s) {
    TileGrid grid;
    rcConfig& cfg = grid.config;
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Height and radius round up and climb rounds down, so rounding never favours the agent: with
    // cells 0.2 high, a height of 1.9 becomes 10 cells and a climb of 0.5 becomes 2. Both cell
    // sizes are divisors here and must be above zero.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 4;
    cfg.mergeRegionArea = 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    // With a radius of 3 cells and tiles of 64, the border is 5 and the field 74 wide; the raster
    // border is 6, its grid 76 wide and the inset 1.
    cfg.borderSize = cfg.walkableRadius + 2;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    grid.rasterBorder = cfg.walkableRadius + 3;
    grid.rasterWidth = cfg.tileSize + grid.rasterBorder * 2;
    grid.rasterInset = grid.rasterBorder - cfg.borderSize;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    grid.agentHeight = s.agentHeight;
    grid.agentRadius = s.agentRadius;
    grid.agentClimb = s.agentClimb;
    // The border is left out, so neighbouring tiles meet edge to edge: 64 cells of 0.25 make 16
    // units.
    grid.tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    return grid;
}

void SurfaceInputs::Refresh(const NavigationSurface& surface, Changes& changes) {
    ++_walk;
    // Physics knows the enabled colliders: no search of the scene for them.
    Physics::CollidersOf(surface.world(), _found);
    const bool underSurface =
        surface.collectObjects() == NavigationSurface::CollectObjects::Children;
    const LayerMask mask = surface.layerMask();
    // The mesh lives in the surface's own space, so it moves with the surface (a level sliding
    // in) and a rebuild after such a move finds its tiles unchanged.
    const Mat4 toSurface = surface.transform().worldToLocalMatrix();
    const std::uint64_t surfaceVersion = surface.transform().worldVersion();
    const float walkableY = std::cos(glm::radians(surface.settings().agentSlope));
    // A moved surface or another slope limit puts every stored triangle or mark in doubt. The
    // initial -2 is no cosine, so the first walk reads everything.
    const bool readAll = surfaceVersion != _surfaceVersion || walkableY != _walkableY;
    _surfaceVersion = surfaceVersion;
    _walkableY = walkableY;
    _triangleCount = 0;
    std::size_t seen = 0;
    for (const Collider* collider : _found) {
        // A collider skipped by these tests is not marked as seen, so one that was in the build
        // before and has since become a trigger, changed layer or been excluded is reported as
        // removed below.
        if (collider->isTrigger() || !((mask >> collider->sceneObject().layer()) & 1u)) continue;
        if (underSurface && !collider->transform().IsChildOf(surface.transform())) continue;
        if (surface.IsExcludedFromBuild(collider->sceneObject())) continue;
        const std::uint64_t key = IdOf(*collider);
        auto [entry, added] = _colliders.try_emplace(key);
        ColliderInput& input = entry->second;
        input.key = key;
        input.seenInWalk = _walk;
        ++seen;
        const std::uint64_t version = collider->transform().worldVersion();
        const ColliderShape shape = collider->shape();
        if (added || readAll || version != input.worldVersion || !SameShape(shape, input.shape)) {
            input.collider = collider;
            input.worldVersion = version;
            input.shape = shape;
            // Version and shape only decide whether to read again; the hash decides whether tiles
            // are affected. A collider that moved along with the surface is read, but if its
            // triangles come out bit for bit the same it keeps its spans and is not reported.
            const std::uint64_t before = input.hash;
            ReadTriangles(*collider, toSurface, walkableY, _points, input);
            if (added || input.hash != before) {
                // These spans came from the old triangles. Their rooms go as well, so
                // MakeRoomForSpans must run again before the next Build; `tiles` stays, still
                // naming the tiles that list this input.
                input.spans.clear();
                // The map keeps its elements in place when it grows, so this pointer holds until
                // the entry is erased.
                changes.changed.push_back(&input);
            }
        }
        // Still counted as seen, but without triangles its box means nothing and must not widen
        // the total.
        if (input.triangleCount() == 0) continue;
        _min = _triangleCount == 0 ? input.min : glm::min(_min, input.min);
        _max = _triangleCount == 0 ? input.max : glm::max(_max, input.max);
        _triangleCount += input.triangleCount();
    }
    // Each collider seen has an entry, so equal counts leave none over and the search is skipped:
    // 10 entries with 9 seen means one is gone.
    if (seen == _colliders.size()) return;
    for (const auto& [key, input] : _colliders) {
        // The entry itself stays until Erase is called with this key; a walk before that would
        // report it again if it is still absent.
        if (input.seenInWalk != _walk) changes.removed.push_back(key);
    }
}

void SurfaceInputs::ForgetTiles() {
    // Triangles and hashes do not depend on the grid and are kept. The next Refresh therefore does
    // not report unchanged colliders, and the caller has to list them in the new tiles itself.
    for (auto& [key, input] : _colliders) {
        input.tiles = TileRange{};
        input.spans.clear();
    }
}

void TileGrid::RasterBox(int x, int z, float bmin[3], float bmax[3]) const noexcept {
    // With 16-unit tiles, cells of 0.25, a raster border of 6 and origin 0, tile 0 reaches from
    // -1.5 to 17.5 and tile 1 starts at 14.5. The height range is the same for all tiles, so their
    // cell heights agree.
    const float border = static_cast<float>(rasterBorder) * config.cs;
    bmin[0] = origin.x + static_cast<float>(x) * tileWorld - border;
    bmin[1] = origin.y;
    bmin[2] = origin.z + static_cast<float>(z) * tileWorld - border;
    bmax[0] = origin.x + static_cast<float>(x + 1) * tileWorld + border;
    bmax[1] = ceiling;
    bmax[2] = origin.z + static_cast<float>(z + 1) * tileWorld + border;
}

TileRange TileGrid::TilesOf(Vec3 min, Vec3 max) const noexcept {
    // A collider near a tile's edge belongs to the neighbour as well: with a border of 1.25 and
    // 16-unit tiles from 0, a box from x 15 to 15.5 becomes 13.75 to 16.75 and touches tiles 0 and
    // 1.
    const float border = static_cast<float>(config.borderSize) * config.cs;
    return {
        CellOf(min.x - border, origin.x, tileWorld), CellOf(min.z - border, origin.z, tileWorld),
        CellOf(max.x + border, origin.x, tileWorld), CellOf(max.z + border, origin.z, tileWorld)};
}

// The grid is held by reference and must outlive the builder. The scratch field gets its columns
// on first use and is not resized after, so a grid of another size needs a new builder.
TileBuilder::TileBuilder(const TileGrid& grid)
    : _grid(grid), _scratch(rcAllocHeightfield(), rcFreeHeightField) {}

void TileBuilder::MakeRoomForSpans(TileKey tile, const std::vector<ColliderInput*>& colliders) {
    for (ColliderInput* input : colliders) {
        // A room that exists is left alone, spans included. Adding one may move the others in
        // memory, which would break the references a running Build holds.
        const bool found = std::any_of(input->spans.begin(), input->spans.end(),
                                       [&](const TileSpans& room) { return room.tile == tile; });
        if (!found) input->spans.emplace_back().tile = tile;
    }
}

// Rasterises one collider alone into the scratch field, packs what it left and empties the field
// again. The room for `tile` must exist, since the search result is used without a test.
const TileSpans& TileBuilder::SpansIn(ColliderInput& input, TileKey tile, const float bmin[3],
                                      const float bmax[3]) {
    // Other tiles' builders may be filling the input's other rooms meanwhile.
    TileSpans& spans = *std::find_if(input.spans.begin(), input.spans.end(),
                                     [&](const TileSpans& room) { return room.tile == tile; });
    if (spans.made) return spans;
    // Set before the work, so a collider that turns out to miss the tile is remembered with width
    // 0 and not tested again.
    spans.made = true;
    const rcConfig& cfg = _grid.config;
    // The raster grid's columns up to the field's far side: Recast rounds from the grid's
    // corner, so the near ring stays; the far ring is never read.
    const int first = _grid.rasterInset, end = _grid.rasterWidth - _grid.rasterInset;
    rcHeightfield& field = *_scratch;
    if (!field.spans &&
        !rcCreateHeightfield(&_context, field, end, end, bmin, bmax, cfg.cs, cfg.ch))
        return spans;
    // The scratch field serves every tile of the grid: its size stays and just its place moves.
    // Its far side is one column short of the box, so 75 columns of 0.25 end at 18.75 where the
    // box is 19 wide.
    rcVcopy(field.bmin, bmin);
    rcVcopy(field.bmax, bmax);
    field.bmax[0] = bmin[0] + static_cast<float>(end) * cfg.cs;
    field.bmax[2] = bmin[2] + static_cast<float>(end) * cfg.cs;
    // Recast may round a triangle into the cell beside its box: one column more on each side.
    const int x0 = std::max(0, CellOf(input.min.x, bmin[0], cfg.cs) - 1);
    const int z0 = std::max(0, CellOf(input.min.z, bmin[2], cfg.cs) - 1);
    const int x1 = std::min(end - 1, CellOf(input.max.x, bmin[0], cfg.cs) + 1);
    const int z1 = std::min(end - 1, CellOf(input.max.z, bmin[2], cfg.cs) + 1);
    // The box misses the field: with 75 columns, a collider starting at column 80 gives x0 = 79
    // and x1 = 74. Nothing was rasterised yet, so there is nothing to empty.
    if (x1 < x0 || z1 < z0) return spans;
    if (!rcRasterizeTriangles(&_context, input.vertices.data(), input.areas.data(),
                              input.triangleCount(), field, cfg.walkableClimb)) {
        // Spans of the triangles done before the failure may already lie in the field.
        EmptyColumns(field, x0, z0, x1, z1);
        return spans;
    }
    // Kept only over the field's columns the collider reached.
    int ux0 = x1 + 1, uz0 = z1 + 1, ux1 = -1, uz1 = -1;
    for (int z = std::max(z0, first); z <= z1; ++z) {
        for (int x = std::max(x0, first); x <= x1; ++x) {
            if (!field.spans[x + z * end]) continue;
            ux0 = std::min(ux0, x);
            ux1 = std::max(ux1, x);
            uz0 = std::min(uz0, z);
            uz1 = std::max(uz1, z);
        }
    }
    if (ux1 >= ux0) {
        spans.x0 = ux0;
        spans.z0 = uz0;
        spans.width = ux1 - ux0 + 1;
        spans.depth = uz1 - uz0 + 1;
        spans.counts.reserve(static_cast<std::size_t>(spans.width * spans.depth));
        for (int z = uz0; z <= uz1; ++z) {
            for (int x = ux0; x <= ux1; ++x) {
                std::uint16_t count = 0;
                // Bottom and top take 13 bits each and the area the 6 above: a walkable span from
                // 10 to 20 is packed as 10 | 20 << 13 | 63 << 26.
                for (const rcSpan* s = field.spans[x + z * end]; s; s = s->next, ++count) {
                    spans.spans.push_back(
                        s->smin | (s->smax << RC_SPAN_HEIGHT_BITS) |
                        (static_cast<std::uint32_t>(s->area) << (2 * RC_SPAN_HEIGHT_BITS)));
                }
                // Empty columns are recorded as 0 too, because Build finds a column's spans purely
                // by counting through them in this order.
                spans.counts.push_back(count);
            }
        }
    }
    // Starts at x0 and z0 rather than `first`, since the near ring may hold spans too. Any left
    // behind would be taken for the next collider's.
    EmptyColumns(field, x0, z0, x1, z1);
    return spans;
}

// The returned block is Detour's allocation and passes to the caller. Failure of a Recast or
// Detour step gives nullptr as well, and `dataSize` is then not to be read.
unsigned char* TileBuilder::Build(int tx, int tz, std::vector<ColliderInput*>& colliders,
                                  int& dataSize) {
    // Spans merge in a fixed order, so a tile comes out the same however its list grew.
    std::sort(colliders.begin(), colliders.end(),
              [](const ColliderInput* a, const ColliderInput* b) { return a->key < b->key; });
    // A copy, because the size and bounds below are cut to this tile while the grid is shared by
    // all of them.
    rcConfig cfg = _grid.config;
    float bmin[3], bmax[3];
    _grid.RasterBox(tx, tz, bmin, bmax);
    const TileKey tile = KeyOf(tx, tz);
    // In the raster grid's columns, as the spans are.
    const int first = _grid.rasterInset, last = _grid.rasterWidth - _grid.rasterInset - 1;
    int x0 = last + 1, z0 = last + 1, x1 = -1, z1 = -1;
    std::vector<const TileSpans*> parts;
    parts.reserve(colliders.size());
    for (ColliderInput* input : colliders) {
        const TileSpans& spans = SpansIn(*input, tile, bmin, bmax);
        if (spans.width == 0) continue;
        // The pointer stays good through the build, as no rooms are added once building has begun.
        parts.push_back(&spans);
        x0 = std::min(x0, spans.x0);
        z0 = std::min(z0, spans.z0);
        x1 = std::max(x1, spans.x0 + spans.width - 1);
        z1 = std::max(z1, spans.z0 + spans.depth - 1);
    }
    if (parts.empty()) return nullptr;
    // Beyond the reached columns the field is cut, keeping a border's width of empty columns
    // (and one more for the ledge test) so that Recast's border falls where nothing lies.
    const int margin = cfg.borderSize + 1;
    // With a border of 5 the margin is 6, so reached columns 20 to 30 give a field from 14 to 36,
    // 23 wide. The clamp keeps it within the whole tile's field.
    x0 = std::max(first, x0 - margin);
    z0 = std::max(first, z0 - margin);
    x1 = std::min(last, x1 + margin);
    z1 = std::min(last, z1 + margin);
    cfg.width = x1 - x0 + 1;
    cfg.height = z1 - z0 + 1;
    // Moved by whole columns from the raster corner, so the cells still line up with those the
    // spans were made in: from -1.5, column 14 of 0.25 starts at 2.
    cfg.bmin[0] = bmin[0] + static_cast<float>(x0) * cfg.cs;
    cfg.bmin[1] = bmin[1];
    cfg.bmin[2] = bmin[2] + static_cast<float>(z0) * cfg.cs;
    cfg.bmax[0] = cfg.bmin[0] + static_cast<float>(cfg.width) * cfg.cs;
    cfg.bmax[1] = bmax[1];
    cfg.bmax[2] = cfg.bmin[2] + static_cast<float>(cfg.height) * cfg.cs;

    rcContext& context = _context;
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield(), rcFreeHeightField);
    if (!solid || !rcCreateHeightfield(&context, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        return nullptr;
    }
    constexpr std::uint32_t kHeightMask = (1u << RC_SPAN_HEIGHT_BITS) - 1;
    for (const TileSpans* part : parts) {
        // Runs on across columns, in the row by row order the spans were packed in. A part's
        // column is shifted into the cut field: 20 in the raster grid is 6 when the field starts
        // at 14.
        std::size_t next = 0;
        for (int z = 0; z < part->depth; ++z) {
            for (int x = 0; x < part->width; ++x) {
                const int count = part->counts[static_cast<std::size_t>(z * part->width + x)];
                for (int i = 0; i < count; ++i) {
                    const std::uint32_t span = part->spans[next++];
                    if (!rcAddSpan(&context, *solid, part->x0 + x - x0, part->z0 + z - z0,
                                   static_cast<unsigned short>(span & kHeightMask),
                                   static_cast<unsigned short>((span >> RC_SPAN_HEIGHT_BITS) &
                                                               kHeightMask),
                                   static_cast<unsigned char>(span >> (2 * RC_SPAN_HEIGHT_BITS)),
                                   cfg.walkableClimb)) {
                        return nullptr;
                    }
                }
            }
        }
    }
    // The order matters: this filter can make low obstacles walkable again, so the ledge and
    // headroom tests must come after it to have the last word.
    rcFilterLowHangingWalkableObstacles(&context, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> compact(rcAllocCompactHeightfield(), rcFreeCompactHeightfield);
    if (!compact || !rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb,
                                               *solid, *compact)) {
        return nullptr;
    }
    // The compact field holds its own copy of what it needs, so the memory can go before the
    // larger steps.
    solid.reset();
    // Shrinks the ground by the agent's radius, so that a path for the agent's centre keeps its
    // body clear of walls. It has to precede the regions, which are formed from what is left.
    if (!rcErodeWalkableArea(&context, cfg.walkableRadius, *compact)) return nullptr;
    // The monotone partition needs no distance field built first. Cells within the border get no
    // polygons, as they belong to the neighbouring tiles.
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
    // Detail heights are sampled from the compact field, which is why that one is kept until here.
    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail(), rcFreePolyMeshDetail);
    if (!detail || !rcBuildPolyMeshDetail(&context, *polys, *compact, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail)) {
        return nullptr;
    }
    rcPolyMesh& pm = *polys;
    // Recast leaves the flags at 0, and a Detour query filter passes no polygon without a flag it
    // includes.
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
    // These three are in world units, unlike the cell counts in `cfg`.
    params.walkableHeight = _grid.agentHeight;
    params.walkableRadius = _grid.agentRadius;
    params.walkableClimb = _grid.agentClimb;
    params.tileX = tx;
    // Detour calls the second grid axis y; here it is z.
    params.tileY = tz;
    params.tileLayer = 0;
    // The polygon mesh's own bounds, from which Recast has already taken the border, not those of
    // the field.
    rcVcopy(params.bmin, pm.bmin);
    rcVcopy(params.bmax, pm.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return nullptr;
    return data;
}

}  // namespace engine::navigation_detail
