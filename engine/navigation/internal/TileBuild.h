#pragma once
// Internal to engine/navigation: what a surface's mesh is built from, kept between builds so
// that a rebuild costs what changed, and the build of one tile from it. Only the module's .cpp
// files include this header.
#include <Recast.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/navigation/NavigationSurface.h"
#include "engine/physics/Collider.h"

namespace engine::navigation_detail {

// Order-sensitive hash of `count` floats.
[[nodiscard]] std::uint64_t HashFloats(const float* values, int count, std::uint64_t seed) noexcept;

// Polygons walkers may use carry this flag.
inline constexpr unsigned short kWalkFlag = 1;

// A tile by its grid coordinates.
using TileKey = std::uint64_t;
inline TileKey KeyOf(int x, int z) noexcept {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint32_t>(z);
}
inline int TileXOf(TileKey key) noexcept {
    return static_cast<int>(static_cast<std::uint32_t>(key >> 32));
}
inline int TileZOf(TileKey key) noexcept {
    return static_cast<int>(static_cast<std::uint32_t>(key));
}

// Tiles x0..x1 by z0..z1, inclusive; empty when x1 < x0.
struct TileRange {
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    [[nodiscard]] bool empty() const noexcept { return x1 < x0 || z1 < z0; }
};

// The spans one collider leaves in one tile's heightfield, in that tile's cells: a tile rebuilt
// for a change elsewhere replays them instead of rasterising the collider again.
struct TileSpans {
    TileKey tile = 0;
    bool made = false;
    int x0 = 0, z0 = 0, width = 0, depth = 0;  // the columns they lie in (width 0: none)
    std::vector<std::uint16_t> counts;         // spans per column, row by row
    std::vector<std::uint32_t> spans;          // bottom | top << 13 | area << 26, as Recast's
};

// One collider as the mesh takes it: its triangles in the surface's space, and what was made
// of them for the tiles it touches.
struct ColliderInput {
    const Collider* collider = nullptr;
    std::uint64_t worldVersion = 0;
    ColliderShape shape;
    std::vector<float> vertices;       // nine per triangle
    std::vector<unsigned char> areas;  // walkable or not, per triangle
    std::uint64_t hash = 0;            // of the triangles and their marks, order aside
    Vec3 min{0, 0, 0}, max{0, 0, 0};
    TileRange tiles;               // the tiles it is listed in (their border included)
    std::vector<TileSpans> spans;  // by tile, made when a tile is built (room made before)
    std::uint64_t key = 0;         // the collider's handle identity
    std::uint32_t seenInWalk = 0;
    [[nodiscard]] int triangleCount() const noexcept { return static_cast<int>(areas.size()); }
};

// Every collider a surface builds from, by handle identity; refreshed by one walk a build.
class SurfaceInputs {
public:
    struct Changes {
        std::vector<ColliderInput*> changed;  // new, or with other triangles than before
        std::vector<std::uint64_t> removed;   // gone from the build; still in their tiles' lists
    };
    // Finds what changed since the last walk: only colliders that moved, changed shape or came
    // new are read again.
    void Refresh(const NavigationSurface& surface, Changes& changes);
    void Erase(std::uint64_t key) { _colliders.erase(key); }
    // After the tile grid was made anew: no tile lists, no spans.
    void ForgetTiles();
    [[nodiscard]] std::unordered_map<std::uint64_t, ColliderInput>& colliders() noexcept {
        return _colliders;
    }
    [[nodiscard]] int triangleCount() const noexcept { return _triangleCount; }
    [[nodiscard]] Vec3 min() const noexcept { return _min; }
    [[nodiscard]] Vec3 max() const noexcept { return _max; }

private:
    std::unordered_map<std::uint64_t, ColliderInput> _colliders;
    std::vector<Collider*> _found;  // reused by every walk
    std::vector<Vec3> _points;      // reused by every read
    std::uint64_t _surfaceVersion = ~std::uint64_t{0};
    float _walkableY = -2;  // of the slope the areas were marked with
    std::uint32_t _walk = 0;
    int _triangleCount = 0;
    Vec3 _min{0, 0, 0}, _max{0, 0, 0};
};

// The grid of tiles and Recast's settings for one whole tile with its border.
struct TileGrid {
    // Recast's settings; the border is the ground around a tile that its walkable area depends
    // on: the agent's radius of erosion and one cell for the ledge test.
    rcConfig config{};
    // Colliders are rasterised on a wider grid per tile, laid out as the meshes shipped levels
    // were first built with: a triangle edge on a cell line falls into the same column then,
    // so island edges stay where they were. Its columns `rasterInset` in from its sides are the
    // field's.
    int rasterBorder = 0, rasterWidth = 0, rasterInset = 0;
    float agentHeight = 0, agentRadius = 0, agentClimb = 0;
    Vec3 origin{0, 0, 0};  // grid corner (x, z) and the height range's floor (y)
    float ceiling = 0;     // top of the height range
    float tileWorld = 1;   // tile edge in world units

    // Tile (x, z)'s rasterising box, its wider border included.
    void RasterBox(int x, int z, float bmin[3], float bmax[3]) const noexcept;
    // The tiles whose field, border included, the box from `min` to `max` touches.
    [[nodiscard]] TileRange TilesOf(Vec3 min, Vec3 max) const noexcept;
};

// Recast's settings for `settings`; the grid's place is left to the caller.
[[nodiscard]] TileGrid TileGridFor(const NavigationBuildSettings& settings);

// Builds tiles of one grid. Spans a collider leaves in a tile are made once and kept in its
// input; a tile's heightfield covers only the columns its colliders reach, with the border
// Recast needs around them, so empty parts of a tile cost nothing.
class TileBuilder {
public:
    explicit TileBuilder(const TileGrid& grid);
    // Makes room in each collider's input for its spans in `tile`. Done for every tile about to
    // be built before any is, builders on other threads may then build different tiles at once.
    static void MakeRoomForSpans(TileKey tile, const std::vector<ColliderInput*>& colliders);
    // Detour data of tile (x, z) from `colliders` (sorted here by identity), nullptr when it has
    // no walkable polygons.
    unsigned char* Build(int x, int z, std::vector<ColliderInput*>& colliders, int& dataSize);

private:
    const TileSpans& SpansIn(ColliderInput& input, TileKey tile, const float bmin[3],
                             const float bmax[3]);

    const TileGrid& _grid;
    rcContext _context{false};
    std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> _scratch;  // one collider at a time
};

}  // namespace engine::navigation_detail
