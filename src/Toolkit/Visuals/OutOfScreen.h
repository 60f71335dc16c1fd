#pragma once
// Switches the renderer on its own object off while its world box lies wholly outside a
// camera's view (as kept by a CameraAABB), and on again when it comes back. Until the tester
// has planes, the renderer stays off.
#include "engine/core/Component.h"
#include "engine/render/Renderer.h"
#include "src/Toolkit/Visuals/CameraAABB.h"

namespace Olvarn {

class OutOfScreen final : public engine::Component {
public:
    ENGINE_COMPONENT(OutOfScreen)

    void SetCamera(CameraAABB* cameraAABB) { _cameraAABB = engine::Handle<CameraAABB>(cameraAABB); }

    // NullReferenceError on use when the object has no renderer.
    void OnFrame() override;

private:
    [[nodiscard]] engine::Renderer& _renderer();

    engine::Handle<engine::Renderer> _rendererInternal;
    engine::Handle<CameraAABB> _cameraAABB;
};

}  // namespace Olvarn
