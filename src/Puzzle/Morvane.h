#pragma once
// A ground piece, built at run time from a cell map.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Bounds.h"
#include "src/Puzzle/Floor.h"
#include "src/Toolkit/Core/Array2D.h"
#include "src/Toolkit/Core/TaBehaviour.h"

namespace MorvanePuzzle {

class Morvane final : public Olvarn::TaBehaviour {
public:
    ENGINE_COMPONENT(Morvane)

    // Parses a cell map: rows at "\n", cells at ","; a cell is floor exactly when it reads "1".
    // The first index is the column, the second the row (first row first).
    [[nodiscard]] static Olvarn::Array2D<bool> GenerateMap(std::string_view text);

    // Builds the floors from `map` and fits the piece's own box collider around them.
    void PlaceFloors(std::string_view map);
    // True when every floor fits where the piece stands (a piece without floors always fits).
    [[nodiscard]] bool CanPlace();
    // Dropped and accepted: every floor bounces outward from `point`; only the floors stay
    // pressable.
    void OnPlace(engine::Vec3 point);
    // Back to unplaced: the piece's own collider is pressable again.
    void Restore();

    [[nodiscard]] const std::vector<engine::Handle<Floor>>& floors() const noexcept {
        return _floors;
    }
    // The footprint in world space.
    [[nodiscard]] engine::Bounds bounds() const;
    [[nodiscard]] engine::Vec3 center() const { return bounds().center; }
    [[nodiscard]] bool isPlace() const noexcept { return _isPlace; }

    void VisitFields(engine::FieldVisitor& visitor) override;
    // A red wire box of the footprint.
    void OnDrawGizmos() override;

private:
    void PrepareFloors();

    engine::Handle<Floor> _floorPrefab;
    Olvarn::Array2D<bool> _map;
    std::vector<engine::Handle<Floor>> _floors;
    engine::Bounds _bounds;
    bool _isPlace = false;
};

}  // namespace MorvanePuzzle
