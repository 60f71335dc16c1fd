/*
 * Copies the result of a per-frame bounds test into the enabled flag of the renderer beside it.
 * The renderer is looked up on first use and kept in a handle.
 */
#include "src/Toolkit/Visuals/OutOfScreen.h"

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"

namespace Olvarn {

engine::Renderer& OutOfScreen::_renderer() {
    if (!_rendererInternal.IsSet()) {
        engine::Renderer* own = sceneObject().GetComponent<engine::Renderer>();
        if (!own)
            throw engine::NullReferenceError("OutOfScreen '" + sceneObject().name() +
                                             "': no renderer on its object");
        _rendererInternal = engine::Handle<engine::Renderer>(own);
    }
    return *_rendererInternal;
}

void OutOfScreen::OnFrame() {
    // Without a tester the renderer is not even looked up, and its enabled flag stays as it was.
    if (!_cameraAABB.IsSet()) return;
    engine::Renderer& renderer = _renderer();
    renderer.SetEnabled(_cameraAABB->IsInBounds(renderer.bounds()));
}

}  // namespace Olvarn
