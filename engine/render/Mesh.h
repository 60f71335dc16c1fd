#pragma once
// Triangle meshes: positions, normals, texture coordinates and indices, with their local box.
// Primitive shapes are made once and shared.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Bounds.h"
#include "engine/core/Math.h"

namespace engine {

enum class PrimitiveType { None, Cube, Plane, Quad, Sphere, Capsule, Cylinder };

class Mesh final : public Asset {
public:
    Mesh();

    [[nodiscard]] const std::vector<Vec3>& positions() const noexcept { return _positions; }
    [[nodiscard]] const std::vector<Vec3>& normals() const noexcept { return _normals; }
    [[nodiscard]] const std::vector<Vec2>& uvs() const noexcept { return _uvs; }
    // Three per triangle, wound so that cross(b - a, c - a) points out of the front.
    [[nodiscard]] const std::vector<std::uint32_t>& indices() const noexcept { return _indices; }
    // Box of the positions in the mesh's own space.
    [[nodiscard]] const Bounds& bounds() const noexcept { return _bounds; }

    // Replaces the geometry. `normals` and `uvs` are empty or one per position; indices come in
    // threes and stay below the position count. InvalidArgumentError names the broken rule.
    void SetGeometry(std::vector<Vec3> positions, std::vector<Vec3> normals, std::vector<Vec2> uvs,
                     std::vector<std::uint32_t> indices);
    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();

    // A coarser mesh of the same shape that its shadow is drawn with (half the triangles or
    // fewer; the outline differs by a hair, well inside a soft shadow's edge), or nullptr: the
    // shadow is drawn with the mesh itself. The round primitives have one.
    [[nodiscard]] const std::shared_ptr<const Mesh>& shadowCaster() const noexcept {
        return _shadowCaster;
    }
    void SetShadowCaster(std::shared_ptr<const Mesh> caster) noexcept {
        _shadowCaster = std::move(caster);
    }

    // The shared primitives, in the engine's units: a 1-unit cube centred on the origin; a
    // 10 x 10 plane on x/z facing +y; a 1 x 1 quad on x/y facing -z (towards a default camera);
    // a sphere of diameter 1; a capsule 2 high with radius 0.5 and a cylinder 2 high with
    // radius 0.5, both along y.
    [[nodiscard]] static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);
    [[nodiscard]] static std::shared_ptr<const Mesh> Cube() {
        return Primitive(PrimitiveType::Cube);
    }
    [[nodiscard]] static std::shared_ptr<const Mesh> Plane() {
        return Primitive(PrimitiveType::Plane);
    }
    [[nodiscard]] static std::shared_ptr<const Mesh> Quad() {
        return Primitive(PrimitiveType::Quad);
    }
    [[nodiscard]] static std::shared_ptr<const Mesh> Sphere() {
        return Primitive(PrimitiveType::Sphere);
    }
    [[nodiscard]] static std::shared_ptr<const Mesh> Capsule() {
        return Primitive(PrimitiveType::Capsule);
    }
    [[nodiscard]] static std::shared_ptr<const Mesh> Cylinder() {
        return Primitive(PrimitiveType::Cylinder);
    }

    // Never reused within a process: back ends key their uploads by it.
    [[nodiscard]] std::uint64_t id() const noexcept { return _id; }
    [[nodiscard]] std::uint64_t revision() const noexcept { return _revision; }
    [[nodiscard]] const char* assetKind() const noexcept override { return "Mesh"; }

private:
    std::vector<Vec3> _positions;
    std::vector<Vec3> _normals;
    std::vector<Vec2> _uvs;
    std::vector<std::uint32_t> _indices;
    Bounds _bounds;
    std::shared_ptr<const Mesh> _shadowCaster;
    std::uint64_t _id;
    std::uint64_t _revision = 0;
};

// A box in an object's space carried into world space: the box around its eight corners.
[[nodiscard]] Bounds TransformBounds(const Bounds& local, const Mat4& localToWorld);

}  // namespace engine
