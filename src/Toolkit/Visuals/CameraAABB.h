#pragma once
// Keeps a camera's six view planes, taken anew every frame, so that many renderers can test
// their boxes against the view without each asking the camera (see OutOfScreen).
#include <array>
#include <optional>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Plane.h"
#include "engine/input/Camera.h"

namespace Olvarn {

class CameraAABB final : public engine::Component {
public:
    ENGINE_COMPONENT(CameraAABB)

    void SetCamera(engine::Camera* camera) { _camera = engine::Handle<engine::Camera>(camera); }
    // False until a frame with a camera has taken the planes; then whether the box lies at least
    // partly inside all six.
    [[nodiscard]] bool IsInBounds(const engine::Bounds& bounds) const noexcept;
    [[nodiscard]] bool hasPlanes() const noexcept { return _planes.has_value(); }

    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override { v("_camera", _camera); }

private:
    engine::Handle<engine::Camera> _camera;
    std::optional<std::array<engine::Plane, 6>> _planes;
};

}  // namespace Olvarn
