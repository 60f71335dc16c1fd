#pragma once
// The pointer system's raycaster for a canvas: put it on a root canvas's object, and the canvas's
// graphics that are raycast targets receive pointer events. Its hits come before those of
// raycasters with a lower sort order (the 3D scene's), ordered by canvas sorting order, then
// top-most graphic first.
#include <vector>

#include "engine/input/Raycaster.h"
#include "engine/ui/Fwd.h"

namespace engine {

class UiRaycaster final : public Raycaster {
public:
    ENGINE_COMPONENT(UiRaycaster)

    void Raycast(const PointerEventData& pointer, std::vector<RaycastResult>& results) override;
    [[nodiscard]] int sortOrder() const override { return 1; }

private:
    std::vector<Graphic*> _hitsInternal;
};

}  // namespace engine
