#pragma once
// The flat outline under a dragged piece: one sprite per floor cell at the position the piece
// would snap to, shown only while it would fit there.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/SpriteRenderer.h"
#include "src/Puzzle/Fwd.h"
#include "src/Toolkit/Core/PoolingContainer.h"

namespace MorvanePuzzle {

class MorvanePreview final : public engine::Component {
public:
    ENGINE_COMPONENT(MorvanePreview)

    void Prepare(Morvane& morvane);
    // `landing`: where the held piece's origin is over the board (it is drawn lifted from
    // there); the preview shows at that point rounded to the grid, when the piece fits there.
    void UpdateByDrag(engine::Vec3 landing);

    [[nodiscard]] const std::vector<engine::Handle<engine::SpriteRenderer>>& activeSprites()
        const noexcept {
        return _activeSprites;
    }
    [[nodiscard]] Olvarn::PoolingContainer<engine::SpriteRenderer>& pool() noexcept {
        return _pool;
    }

    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    Olvarn::PoolingContainer<engine::SpriteRenderer> _pool;
    std::vector<engine::Handle<engine::SpriteRenderer>> _activeSprites;
    engine::Handle<Morvane> _morvane;
};

}  // namespace MorvanePuzzle
