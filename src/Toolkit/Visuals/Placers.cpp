/*
 * Instantiates templates at the cells of a grid and remembers the copies by handle. PlacementGrid
 * turns box size and cell counts into a cell size, then a world position, and PlaceCopy puts a
 * copy there. GridPlacer walks over the cells in order, while RandomPlacer draws cells and keeps a
 * table of those taken. A copy can be placed only when its record has a root and at least one
 * template.
 */
#include "src/Toolkit/Visuals/Placers.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "src/Toolkit/Core/Utils.h"
#include "src/Toolkit/Core/UtilsGeometry.h"

namespace Olvarn {

engine::Bounds PlacementGrid::GetBounds() const {
    return Utils::Transform(_bounds, *_root);
}

engine::Vec3 PlacementGrid::UnitPerCell() const {
    const engine::Vec3 size = _bounds.size();
    engine::Vec3 unit{0, 0, 0};
    for (int a = 0; a < 3; ++a) {
        // A box 6 wide with 3 cells gives 2 per cell. A flat axis keeps 0, which also avoids
        // dividing by its cell count.
        if (size[a] != 0) unit[a] = size[a] / static_cast<float>(_grid[a]);
    }
    return unit;
}

engine::Vec3 PlacementGrid::CellPosition(engine::IVec3 cell) const {
    return GetBounds().center + Utils::GetPositionOnGrid(_grid, cell, UnitPerCell());
}

engine::Transform& PlacementGrid::PlaceCopy(engine::IVec3 cell, const std::string& suffix) const {
    // The upper end of the integer range is excluded, so the draw stays within the list.
    const engine::Transform& prefab = *_prefabs.at(
        static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(_prefabs.size()))));
    engine::Transform& root = *_root;
    engine::SceneObject& copy = root.world().Instantiate(prefab.sceneObject(), &root);
    copy.SetName(prefab.sceneObject().name() + suffix);
    // The position is set in world space after parenting, so the root's own transform does not
    // shift it again.
    copy.transform().SetPosition(CellPosition(cell));
    return copy.transform();
}

void PlacementGrid::DrawGizmos() const {
    // CellPosition dereferences the root, so drawing has to stop here while none is set.
    if (!_root.IsSet()) return;
    const engine::Vec3 unit = UnitPerCell();
    Utils::Foreach(
        _grid, [&](engine::IVec3 cell) { engine::Gizmos::DrawWireCube(CellPosition(cell), unit); });
}

void PlacementGrid::VisitFields(engine::FieldVisitor& v) {
    v("_bounds", _bounds);
    v("_grid", _grid);
    v("_prefabs", _prefabs);
    v("_root", _root);
}

std::vector<engine::Transform*> GridPlacer::Param::Place() const {
    std::vector<engine::Transform*> result;
    Utils::Foreach(_grid, [&](engine::IVec3 cell) {
        engine::Transform& copy =
            PlaceCopy(cell, engine::Str("(", cell.x, ", ", cell.y, ", ", cell.z, ")"));
        result.push_back(&copy);
        // The cell is reported after the copy has its name, parent and position, so OnPlace can
        // rely on them.
        if (auto* placed = copy.sceneObject().GetComponent<IPlaced>()) placed->OnPlace(cell);
    });
    return result;
}

void GridPlacer::OnCreated() {
    for (const Param& param : _paramList) {
        for (engine::Transform* copy : param.Place()) _placed.emplace_back(copy);
    }
}

std::vector<engine::Transform*> GridPlacer::GenerateList() const {
    std::vector<engine::Transform*> list;
    // Entries keep their placement order, and callers must expect null where a handle no longer
    // resolves.
    for (const auto& copy : _placed) list.push_back(copy.get());
    return list;
}

std::vector<engine::Transform*> RandomPlacer::Param::Place() const {
    constexpr int kTries = 100;
    // Negative counts become 0 before the conversion to an unsigned type, which would otherwise
    // turn them into huge sizes.
    const engine::IVec3 grid = glm::max(_grid, engine::IVec3(0));
    const glm::vec<3, std::size_t> size(grid);
    std::vector<char> taken(size.x * size.y * size.z, 0);
    auto slot = [&size](engine::IVec3 cell) {
        const glm::vec<3, std::size_t> at(cell);
        // Gives each cell its own index: in a 2 by 3 by 4 grid, cell (1, 2, 3) maps to (1 * 3 + 2)
        // * 4 + 3 = 23, the last of 24.
        return (at.x * size.y + at.y) * size.z + at.z;
    };
    std::vector<engine::Transform*> result;
    const int count = engine::Random::Range(_min, _max);
    for (int k = 0; k < count; ++k) {
        engine::IVec3 cell{};
        bool found = false;
        // The limit on draws keeps a full grid from looping forever. Free cells may still be left
        // when it is reached.
        for (int attempt = 0; attempt < kTries && !found; ++attempt) {
            cell = Utils::GetRandom(_grid);
            found = !taken.at(slot(cell));
        }
        if (!found) break;
        engine::Transform& copy = PlaceCopy(cell, engine::Str("(", k, ")"));
        // The cell is marked only once its copy exists, and later draws then reject it.
        taken[slot(cell)] = 1;
        result.push_back(&copy);
    }
    return result;
}

void RandomPlacer::Param::VisitFields(engine::FieldVisitor& v) {
    v("_min", _min);
    v("_max", _max);
    PlacementGrid::VisitFields(v);
}

void RandomPlacer::OnCreated() {
    for (const Param& param : _paramList) {
        for (engine::Transform* copy : param.Place()) _placed.emplace_back(copy);
    }
}

}  // namespace Olvarn
