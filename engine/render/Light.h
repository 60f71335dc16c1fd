#pragma once
// The scene's directional light: shines along its object's forward axis. The render system uses
// the first enabled one it finds; without one, meshes are lit by the ambient term alone. With
// shadows on, what it lights casts soft shadows on the lit meshes of every camera's view.
#include <algorithm>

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
    [[nodiscard]] bool shadows() const noexcept { return _shadows; }
    void SetShadows(bool shadows) noexcept { _shadows = shadows; }
    // How much of the light a shadow takes away: 0 none, 1 all (the ambient light stays).
    [[nodiscard]] float shadowStrength() const noexcept { return _shadowStrength; }
    void SetShadowStrength(float strength) noexcept {
        _shadowStrength = std::clamp(strength, 0.f, 1.f);
    }
    // World direction the light travels in.
    [[nodiscard]] Vec3 direction() const;

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    Color _color = Color::White();
    float _intensity = 1.f;
    bool _shadows = false;
    float _shadowStrength = 0.75f;
};

}  // namespace engine
