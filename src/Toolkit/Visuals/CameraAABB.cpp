#include "src/Toolkit/Visuals/CameraAABB.h"

namespace Olvarn {

bool CameraAABB::IsInBounds(const engine::Bounds& bounds) const noexcept {
    return _planes && engine::BoundsInsidePlanes(*_planes, bounds);
}

void CameraAABB::OnFrame() {
    if (_camera.IsSet()) _planes = _camera->FrustumPlanes();
}

}  // namespace Olvarn
