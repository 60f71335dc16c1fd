#pragma once
// Placers fill boxes with copies of template objects when they are created: GridPlacer puts one
// copy in every cell of a regular grid laid over each record's box, RandomPlacer a random number
// of copies into random free cells. A record's box lives in the space of its `_root`, which also
// becomes the copies' parent; the grid's offsets run along the world axes in world units around
// the box's world centre (the root's rotation and scale move the centre, not the grid).
//
// Random numbers come from the shared generator, so a fixed seed gives the same placement.
#include <string>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/render/DebugDraw.h"
#include "src/Toolkit/Visuals/PowerOf2.h"

namespace Olvarn {

// A placed copy learns its grid cell (grid placer only; the first such component of a copy).
class IPlaced {
public:
    virtual ~IPlaced() = default;
    virtual void OnPlace(engine::IVec3 pointV3) = 0;
};

// What both placers' records share: the box, the grid over it, the templates and the root.
struct PlacementGrid {
    engine::Bounds _bounds{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    engine::IVec3 _grid{1, 1, 1};
    std::vector<engine::Handle<engine::Transform>> _prefabs;
    engine::Handle<engine::Transform> _root;

    // The box carried into the world by the root (Utils::Transform).
    [[nodiscard]] engine::Bounds GetBounds() const;
    // Per axis box size / cells, or 0 for a box of size 0 on that axis.
    [[nodiscard]] engine::Vec3 UnitPerCell() const;
    // The world centre of cell `cell` of the grid.
    [[nodiscard]] engine::Vec3 CellPosition(engine::IVec3 cell) const;
    // A copy of a random template under the root, named template name + `suffix`, at the
    // centre of `cell`.
    engine::Transform& PlaceCopy(engine::IVec3 cell, const std::string& suffix) const;
    // One wire box per cell, in the gizmo colour; nothing without a root.
    void DrawGizmos() const;

    void VisitFields(engine::FieldVisitor& v);
};

// Each record's cells, record i in PowerOf2::GetColor(i).
template <class Param>
void DrawPlacementGizmos(const std::vector<Param>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        engine::Gizmos::SetColor(PowerOf2::GetColor(static_cast<int>(i)));
        records[i].DrawGizmos();
    }
}

class GridPlacer final : public engine::Component {
public:
    ENGINE_COMPONENT(GridPlacer)

    struct Param : PlacementGrid {
        // One copy per cell, x outer, then y, z inner; copies named like Tree(0, 2, 1); the
        // first IPlaced component of each copy is told its cell.
        std::vector<engine::Transform*> Place() const;
    };

    // Runs every record's placement, in order.
    void OnCreated() override;
    // A new list of every copy made, record by record.
    [[nodiscard]] std::vector<engine::Transform*> GenerateList() const;
    // The records, for code that sets a placer up before its object is created.
    [[nodiscard]] std::vector<Param>& paramList() noexcept { return _paramList; }
    void VisitFields(engine::FieldVisitor& v) override { v("_paramList", _paramList); }
    void OnDrawGizmos() override { DrawPlacementGizmos(_paramList); }

private:
    std::vector<Param> _paramList;
    std::vector<engine::Handle<engine::Transform>> _placed;
};

class RandomPlacer final : public engine::Component {
public:
    ENGINE_COMPONENT(RandomPlacer)

    struct Param : PlacementGrid {
        std::int32_t _min = 10;  // copies, included
        std::int32_t _max = 20;  // copies, excluded

        // A random count in [_min, _max) of copies, each in a random free cell (named like
        // Rock(3)); a copy that finds no free cell in 100 draws ends the whole placement there.
        std::vector<engine::Transform*> Place() const;
        void VisitFields(engine::FieldVisitor& v);
    };

    void OnCreated() override;
    [[nodiscard]] const std::vector<engine::Handle<engine::Transform>>& placed() const noexcept {
        return _placed;
    }
    [[nodiscard]] std::vector<Param>& paramList() noexcept { return _paramList; }
    void VisitFields(engine::FieldVisitor& v) override { v("_paramList", _paramList); }
    void OnDrawGizmos() override { DrawPlacementGizmos(_paramList); }

private:
    std::vector<Param> _paramList;
    std::vector<engine::Handle<engine::Transform>> _placed;
};

}  // namespace Olvarn
