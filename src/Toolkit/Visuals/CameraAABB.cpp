/*
 * Tests boxes against planes refreshed each frame; once the camera is unset, the last planes keep
 * answering.
 */
#include "src/Toolkit/Visuals/CameraAABB.h"

#include "engine/core/SceneObject.h"

namespace Olvarn {

bool CameraAABB::IsInBounds(const engine::Bounds& bounds) const noexcept {
    return _planes && engine::BoundsInsidePlanes(*_planes, bounds);
}

void CameraAABB::OnFrame() {
    if (_camera.IsSet()) _planes = _camera->FrustumPlanes();
}

}  // namespace Olvarn
