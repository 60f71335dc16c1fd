#pragma once
// One cell of a ground piece.
#include "engine/core/Math.h"
#include "src/Toolkit/Core/TaBehaviour.h"

namespace MorvanePuzzle {

class Floor final : public Olvarn::TaBehaviour {
public:
    ENGINE_COMPONENT(Floor)

    // The cell's footprint along x and z, halved.
    [[nodiscard]] engine::Vec2 extents() const noexcept { return _size * 0.5f; }
    [[nodiscard]] engine::Vec2 size() const noexcept { return _size; }
    // The child that carries the cell's visuals.
    [[nodiscard]] engine::Transform& animationRoot() const { return *_animationRoot; }

    // Whether the ground right under this cell accepts it: the nearest of "Floor", "Area" and
    // "Island" within 10 units below a point 1 unit above the cell is an "Area".
    [[nodiscard]] bool CanPlace();
    // The placement bounce, delayed by 0.1 s per unit of horizontal distance from `point`.
    void Play(engine::Vec3 point);

    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    engine::Handle<engine::Transform> _animationRoot;
    engine::Vec2 _size{1, 1};
};

}  // namespace MorvanePuzzle
