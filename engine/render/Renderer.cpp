/*
 * Keeps two lists of materials per renderer, the shared ones and its own instances, and resolves
 * which of them a slot draws with. The own list stays empty until an accessor fills it through
 * EnsureOwnMaterials, and from then on it wins slot by slot over the shared list. Enabling and
 * disabling the component adds it to and takes it from the world's RenderSystem.
 */
#include "engine/render/Renderer.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace engine {

Renderer::~Renderer() = default;

void Renderer::EnsureOwnMaterials() {
    // One copy serves from then on: shared materials set later don't reach slots that hold an
    // instance.
    if (!_materialsInternal.empty()) return;
    // At least one slot, so that front() is valid in the callers even with no shared materials.
    const std::size_t slots = std::max<std::size_t>(1, _sharedMaterials.size());
    _materialsInternal.reserve(slots);
    for (std::size_t i = 0; i < slots; ++i) {
        const auto& shared = i < _sharedMaterials.size() ? _sharedMaterials[i] : nullptr;
        _materialsInternal.push_back(shared ? shared->Clone() : Material::Create());
    }
}

const std::shared_ptr<Material>& Renderer::material() {
    EnsureOwnMaterials();
    return _materialsInternal.front();
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
    // Fills every slot first, so with three shared materials slots 1 and 2 get their copies too.
    EnsureOwnMaterials();
    _materialsInternal.front() = std::move(material);
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    EnsureOwnMaterials();
    return _materialsInternal;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    // An empty list drops the instances: drawing returns to the shared materials, and the next
    // material() copies them afresh.
    _materialsInternal = std::move(materials);
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return _sharedMaterials.empty() ? nullptr : _sharedMaterials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (_sharedMaterials.empty()) {
        _sharedMaterials.push_back(std::move(material));
    } else {
        _sharedMaterials.front() = std::move(material);
    }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    _sharedMaterials = std::move(materials);
}

const Material* Renderer::drawMaterial(std::size_t index) const noexcept {
    // A null instance falls through to the shared material of the same slot.
    if (index < _materialsInternal.size() && _materialsInternal[index])
        return _materialsInternal[index].get();
    if (index < _sharedMaterials.size()) return _sharedMaterials[index].get();
    return nullptr;
}

void Renderer::VisitFields(FieldVisitor& visitor) {
    visitor("_sharedMaterials", _sharedMaterials);
    visitor("_sortingOrder", _sortingOrder);
    visitor("_drawOverCanvases", _drawOverCanvases);
}

void Renderer::OnEnabled() {
    world().System<RenderSystem>().Register(*this);
}

void Renderer::OnDisabled() {
    if (auto* system = world().FindSystem<RenderSystem>()) system->Unregister(*this);
}

}  // namespace engine
