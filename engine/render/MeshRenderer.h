#pragma once
// Draws a mesh with the object's world transform, lit by the scene's directional light.
#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer final : public Renderer {
public:
    ENGINE_COMPONENT(MeshRenderer)

    // The mesh set in code, else the saved primitive's shared mesh, else nullptr (draws nothing).
    [[nodiscard]] const std::shared_ptr<const Mesh>& mesh() const;
    void SetMesh(std::shared_ptr<const Mesh> mesh) { _meshInternal = std::move(mesh); }
    [[nodiscard]] PrimitiveType primitive() const noexcept { return _primitive; }
    void SetPrimitive(PrimitiveType primitive) noexcept;

    // The mesh's box carried into world space; a point at the object's position without a mesh.
    [[nodiscard]] Bounds bounds() const override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    PrimitiveType _primitive = PrimitiveType::None;
    std::shared_ptr<const Mesh> _meshInternal;
};

}  // namespace engine
