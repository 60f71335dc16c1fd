#pragma once
// A navigation surface: builds a navigation mesh at run time from the colliders on its layer
// mask (under its object, or in the whole scene), for path-following agents to walk on. The
// mesh is kept in the surface object's space: it moves with the object, and agents on it move
// along (their up is the object's up; the object is expected to be unscaled).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/navigation/Fwd.h"

namespace engine {

namespace navigation_detail {
struct SurfaceMesh;
class SurfaceInputs;
class NavigationSystem;
}  // namespace navigation_detail

// How the mesh is built (world units, degrees). Values must be > 0 (the climb may be 0, the
// slope stays below 90, the tile size within 8..1024).
struct NavigationBuildSettings {
    float agentRadius = 0.2f;    // the walkable area keeps this far from edges and walls
    float agentHeight = 1.f;     // free height needed above the ground
    float agentClimb = 0.25f;    // highest step walked over
    float agentSlope = 45.f;     // steepest walkable slope
    float cellSize = 0.1f;       // horizontal voxel size: a 1-wide strip is ten cells
    float cellHeight = 0.05f;    // vertical voxel size
    std::int32_t tileSize = 32;  // cells along a tile's edge; a rebuild redoes whole tiles
};

class NavigationSurface final : public Component {
public:
    ENGINE_COMPONENT(NavigationSurface)

    enum class CollectObjects { All, Children };

    NavigationSurface();
    ~NavigationSurface() override;

    // Builds the whole mesh anew from the present colliders. Enabled agents near the mesh are
    // placed on it; agents with a destination plan again. Trigger colliders never count.
    // Without any collider to build from it logs a warning and clears the mesh. A disabled
    // surface (or one on an inactive object) throws InvalidOperationError; settings out of
    // range throw InvalidArgumentError naming the setting.
    void Build();
    // Replaces the mesh in place, rebuilding only the tiles whose colliders changed, wherever
    // they are (a full Build when the settings changed or the geometry left the height range
    // of the last Build, 2 units below its lowest and above its highest point). Every enabled agent
    // keeps its destination and plans again on the new mesh.
    void Rebuild();
    // Drops the mesh; agents on it stop until a build places them again.
    void Clear();
    // Leaves the colliders of `object` and everything below it out of the following builds
    // (`excluded` false takes them back in): ground that waits off the walkable area, such as
    // pieces not yet placed, costs no tiles. Destroyed objects drop out of the list by
    // themselves.
    void SetExcludedFromBuild(SceneObject& object, bool excluded);
    [[nodiscard]] bool IsExcludedFromBuild(const SceneObject& object) const noexcept;

    [[nodiscard]] bool hasMesh() const noexcept;
    // Box of the geometry of the last build, in the surface object's space (empty without a
    // mesh).
    [[nodiscard]] Bounds meshBounds() const noexcept;
    // Tiles built or dropped by the last Build or Rebuild; tiles of the mesh with polygons.
    [[nodiscard]] int tilesBuiltLastTime() const noexcept;
    [[nodiscard]] int tileCount() const noexcept;
    // The nearest point of the mesh to the world point `point` within `searchExtents` (half
    // sizes along the surface's axes); false when there is none.
    bool SamplePosition(Vec3 point, Vec3 searchExtents, Vec3& onMesh) const;
    // The same in the surface object's space.
    bool SampleLocal(Vec3 point, Vec3 searchExtents, Vec3& onMesh) const;

    [[nodiscard]] LayerMask layerMask() const noexcept {
        return static_cast<LayerMask>(_layerMask);
    }
    void SetLayerMask(LayerMask mask) noexcept { _layerMask = static_cast<std::int32_t>(mask); }
    [[nodiscard]] CollectObjects collectObjects() const noexcept { return _collectObjects; }
    void SetCollectObjects(CollectObjects collect) noexcept { _collectObjects = collect; }

    [[nodiscard]] const NavigationBuildSettings& settings() const noexcept { return _settings; }
    // Checked here, InvalidArgumentError naming the wrong value; used by the next build.
    void SetSettings(const NavigationBuildSettings& settings);

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class navigation_detail::NavigationSystem;
    friend class NavigationAgent;
    void BuildInternal(bool onlyChangedTiles);

    NavigationBuildSettings _settings;
    std::int32_t _layerMask = -1;  // every layer
    CollectObjects _collectObjects = CollectObjects::All;
    std::unique_ptr<navigation_detail::SurfaceMesh> _meshInternal;
    // The colliders' triangles and spans, kept so a rebuild reads only what changed.
    std::unique_ptr<navigation_detail::SurfaceInputs> _inputsInternal;
    std::vector<Handle<SceneObject>> _excludedInternal;
    bool _crowdFullWarnedInternal = false;  // the full crowd is reported once in the surface's life
};

// Registers the navigation component types for data files.
void RegisterNavigationTypes();

}  // namespace engine
