#pragma once
// Base of everything the render system draws in the world (meshes, sprites, lines, particles).
// A renderer draws with its shared materials until code asks for its own instances, which are
// copies made on first access; shared materials are then left untouched.
#include <memory>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class Renderer : public Component {
public:
    ~Renderer() override;

    // Its own instance of the first material, copied from the shared one (or a new default
    // material when it has none) on first access.
    [[nodiscard]] const std::shared_ptr<Material>& material();
    void SetMaterial(std::shared_ptr<Material> material);
    // Its own instances of every material slot (at least one), made on first access.
    [[nodiscard]] const std::vector<std::shared_ptr<Material>>& materials();
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

    // The materials as authored, shared with other renderers; never replaced by instances.
    [[nodiscard]] std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    [[nodiscard]] const std::vector<std::shared_ptr<Material>>& sharedMaterials() const noexcept {
        return _sharedMaterials;
    }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    [[nodiscard]] bool hasOwnMaterials() const noexcept { return !_materialsInternal.empty(); }
    // What slot `index` draws with: its own instance when made, else the shared material, else
    // nullptr (the back end's default white).
    [[nodiscard]] const Material* drawMaterial(std::size_t index = 0) const noexcept;

    // The world box of what it draws.
    [[nodiscard]] virtual Bounds bounds() const = 0;

    // Draw order among transparent renderers of the same camera: higher draws later.
    [[nodiscard]] int sortingOrder() const noexcept { return _sortingOrder; }
    void SetSortingOrder(int order) noexcept { _sortingOrder = order; }
    // Drawn over the screen's canvases (below the immediate-mode screens and the canvases drawn
    // over them), still where its camera sees it: a celebration that must not hide behind the
    // banner it comes with. Sprites, lines and particles take it; meshes stay in the world.
    [[nodiscard]] bool drawOverCanvases() const noexcept { return _drawOverCanvases; }
    void SetDrawOverCanvases(bool over) noexcept { _drawOverCanvases = over; }

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void EnsureOwnMaterials();

    std::vector<std::shared_ptr<Material>> _sharedMaterials;
    int _sortingOrder = 0;
    bool _drawOverCanvases = false;
    std::vector<std::shared_ptr<Material>> _materialsInternal;
};

}  // namespace engine
