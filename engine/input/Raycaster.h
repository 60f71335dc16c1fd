#pragma once
// Base of the components that find what a pointer is over: the physics raycaster (colliders
// seen through a camera), the UI raycaster (canvases), and raycasters a game writes itself. The
// pointer system calls every enabled raycaster of the world for every pointer on every pass,
// in the order they were enabled, then sorts all results together.
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Fwd.h"
#include "engine/input/PointerEventData.h"

namespace engine {

class Raycaster : public Component {
public:
    // Appends this raycaster's hits for the pointer to `results` (any order; appending nothing
    // is fine: a raycaster may only watch). Called during FramePhase::Pointer.
    virtual void Raycast(const PointerEventData& pointer, std::vector<RaycastResult>& results) = 0;
    // The camera whose view this raycaster tests, or nullptr (e.g. an overlay canvas).
    [[nodiscard]] virtual Camera* eventCamera() const { return nullptr; }
    // Results of raycasters with a higher sort order come first (UI over the 3D scene).
    [[nodiscard]] virtual int sortOrder() const { return 0; }

    // Enabling registers the raycaster with the world's pointer system; derived types use the
    // created and first-frame hooks for their own setup.
    void OnEnabled() final;
    void OnDisabled() final;
};

}  // namespace engine
