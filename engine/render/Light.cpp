/*
 * Ties a light to its world's render system, registering it when enabled and unregistering it when
 * disabled; its direction is read from the transform on each call.
 */
#include "engine/render/Light.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace engine {

Vec3 Light::direction() const {
    return transform().forward();
}

void Light::VisitFields(FieldVisitor& visitor) {
    visitor("_color", _color);
    visitor("_intensity", _intensity);
    visitor("_shadows", _shadows);
    visitor("_shadowStrength", _shadowStrength);
}

void Light::OnEnabled() {
    world().System<RenderSystem>().Register(*this);
}

void Light::OnDisabled() {
    // The lookup can give null, and then there is nothing to unregister from.
    if (auto* system = world().FindSystem<RenderSystem>()) system->Unregister(*this);
}

}  // namespace engine
