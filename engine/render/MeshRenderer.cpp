/*
 * Picks the mesh a renderer draws, one set in code or a shared primitive fetched on first use, and
 * derives its world box from it.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Transform.h"

namespace engine {

const std::shared_ptr<const Mesh>& MeshRenderer::mesh() const {
    static const std::shared_ptr<const Mesh> none;
    if (_meshInternal) return _meshInternal;
    if (_primitive == PrimitiveType::None) return none;
    // The primitive's shared mesh is cached here so drawing does not take the cache's lock.
    const_cast<MeshRenderer*>(this)->_meshInternal = Mesh::Primitive(_primitive);
    return _meshInternal;
}

void MeshRenderer::SetPrimitive(PrimitiveType primitive) noexcept {
    _primitive = primitive;
    // Dropping the held mesh makes the next mesh() call fetch the new primitive; a mesh set in
    // code goes too.
    _meshInternal.reset();
}

Bounds MeshRenderer::bounds() const {
    const auto& shape = mesh();
    if (!shape) return {transform().position(), Vec3{0}};
    return TransformBounds(shape->bounds(), transform().localToWorldMatrix());
}

void MeshRenderer::VisitFields(FieldVisitor& visitor) {
    Renderer::VisitFields(visitor);
    visitor("_primitive", _primitive);
}

}  // namespace engine
