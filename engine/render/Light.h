#pragma once
// The scene's directional light: shines along its object's forward axis. The render system uses
// the first enabled one it finds; without one, meshes are lit by the ambient term alone.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Light final : public Component {
public:
    ENGINE_COMPONENT(Light)

    [[nodiscard]] Color color() const noexcept { return _color; }
    void SetColor(Color color) noexcept { _color = color; }
    [[nodiscard]] float intensity() const noexcept { return _intensity; }
    void SetIntensity(float intensity) noexcept { _intensity = intensity; }
    // World direction the light travels in.
    [[nodiscard]] Vec3 direction() const;

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    Color _color = Color::White();
    float _intensity = 1.f;
};

}  // namespace engine
