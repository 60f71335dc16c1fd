/*
 * Builds a piece from a text map of tiles and answers whether it can be placed. The text becomes a
 * grid of booleans, the grid becomes Floor instances under the piece, and the colliders found
 * there give one pick box, kept in the piece's local space. Checking and placing both go through
 * the same list of floors, and placing switches the piece's own collider off until Restore.
 */
#include "src/Puzzle/Morvane.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/DebugDraw.h"
#include "src/Toolkit/Core/Utils.h"

namespace MorvanePuzzle {
namespace {

// A world box in `space`'s local frame (centre through the inverse point mapping, size divided
// by the world scale).
engine::Bounds ToLocal(const engine::Bounds& box, const engine::Transform& space) {
    const engine::Vec3 scale = glm::abs(space.lossyScale());
    return {space.InverseTransformPoint(box.center),
            box.extents / glm::max(scale, engine::Vec3(1e-6f))};
}

}  // namespace

Olvarn::Array2D<bool> Morvane::GenerateMap(std::string_view text) {
    const auto cells = Olvarn::Utils::Get2dMap(text, ",", "\n");
    Olvarn::Array2D<bool> map(cells.width(), cells.height());
    Olvarn::Utils::Foreach(cells, [&](int x, int y, const std::optional<std::string>& cell) {
        // Only the exact text 1 makes a tile; an empty optional compares unequal and so counts as
        // no tile.
        map(x, y) = cell == "1";
    });
    return map;
}

void Morvane::PlaceFloors(std::string_view map) {
    _map = GenerateMap(map);
    PrepareFloors();
}

void Morvane::PrepareFloors() {
    if (_map.width() == 0 && _map.height() == 0) return;
    const int height = _map.height();
    const Floor& prefab = *_floorPrefab;
    const engine::Vec2 cell = prefab.size();
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < _map.width(); ++x) {
            if (!_map(x, r)) continue;
            Floor& floor = world().Instantiate(prefab, &transform());
            // Row 0 of the map is the far edge, so z runs against r: in a map 3 rows high with 1 x
            // 1 cells, row 0 lands at z 2.5 and row 2 at 0.5.
            floor.transform().SetLocalPosition({static_cast<float>(x) + cell.x / 2, 0,
                                                static_cast<float>(height - 1 - r) + cell.y / 2});
            _floors.emplace_back(&floor);
        }
    }

    // The pick box: every collider's reported box, taken into this piece's own space, flat, and
    // at least the 3 x 3 square from the origin.
    std::vector<engine::Bounds> boxes;
    for (engine::Collider* collider : sceneObject().GetComponentsInChildren<engine::Collider>()) {
        boxes.push_back(ToLocal(collider->bounds(), transform()));
    }
    _bounds = Olvarn::Utils::GetBounds(boxes);
    // Flattening comes first: the two points added next lie at y 0, so a box centred off that
    // plane is stretched to reach it.
    _bounds.extents.y = 0;
    _bounds.Encapsulate(engine::Vec3(0, 0, 0));
    _bounds.Encapsulate(engine::Vec3(3, 0, 3));

    // The reference cast throws std::bad_cast when the piece's collider is not a box.
    auto& box = dynamic_cast<engine::BoxCollider&>(*_collider());
    box.SetSize(_bounds.size());
    box.SetCenter(_bounds.center);
}

bool Morvane::CanPlace() {
    // One refusing floor refuses the whole piece; with no floors the answer is true.
    for (const auto& floor : _floors) {
        if (!floor->CanPlace()) return false;
    }
    return true;
}

// Does not ask CanPlace itself, so the caller has to check first.
void Morvane::OnPlace(engine::Vec3 point) {
    _isPlace = true;
    for (const auto& floor : _floors) floor->Play(point);
    _collider()->SetEnabled(false);
}

// Reverses the flag and the collider change of OnPlace, but not what Play did on the floors.
void Morvane::Restore() {
    _isPlace = false;
    _collider()->SetEnabled(true);
}

engine::Bounds Morvane::bounds() const {
    return Olvarn::Utils::Transform(_bounds, transform());
}

void Morvane::OnDrawGizmos() {
    engine::Gizmos::SetColor(engine::Color{1, 0, 0, 1});
    engine::Gizmos::DrawWireCube(bounds().center, _bounds.size());
}

void Morvane::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_floorPrefab", _floorPrefab);
}

}  // namespace MorvanePuzzle
