#pragma once
// One kind of the board's ground (its islands, or its gaps) drawn as a single mesh: the cells'
// tops share their corners, and a side is built only where the ground ends. Cubes side by side
// left their inner faces at the seams, where a dark speck showed through where four cells meet.
// The cells keep their own objects and colliders for play; this only draws them.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Fwd.h"

namespace MorvanePuzzle {

class GroundMesh final : public engine::Component {
public:
    ENGINE_COMPONENT(GroundMesh)

    // The ground over `cells` (lower corners of unit squares on x and z, in this object's space)
    // with its top at `top` and `depth` deep: the tops, and the sides facing no cell of the list.
    // No bottom: the board is only ever seen from above.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> Build(
        const std::vector<engine::IVec2>& cells, float top, float depth);

    // Sets the cells and shapes the mesh renderer on this object (InvalidOperationError when it
    // has none).
    void SetCells(std::vector<engine::IVec2> cells, float top, float depth);
    [[nodiscard]] const std::vector<engine::IVec2>& cells() const noexcept { return _cells; }

    void OnCreated() override { Shape(); }  // a copy shapes its own renderer
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    void Shape();

    std::vector<engine::IVec2> _cells;
    float _top = 0;
    float _depth = 1;
};

}  // namespace MorvanePuzzle
