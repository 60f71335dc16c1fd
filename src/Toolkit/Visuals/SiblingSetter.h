#pragma once
// Pins its object's place among its siblings after all per-frame updates: `_index` from the
// first, or the last place for a negative index (so it stays last when siblings are added).
#include "engine/core/Component.h"

namespace Olvarn {

class SiblingSetter final : public engine::Component {
public:
    ENGINE_COMPONENT(SiblingSetter)

    // Applies `_index` now (an index past the end means the last place).
    void UpdateIndex();

    void OnAfterFrame() override { UpdateIndex(); }
    void VisitFields(engine::FieldVisitor& v) override;

private:
    // Hierarchy内での順番を固定するコンポーネント。負数を設定すると最後になる。
    int _index = 0;
    // This runtime has no edit mode: the game always plays, so the order is pinned either way.
    bool _runInEditMode = false;
};

}  // namespace Olvarn
