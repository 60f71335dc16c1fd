/*
 * Holds triangle geometry and generates the built-in primitive shapes. Each shape function fills a
 * Builder with vertices and indices, and Build() hands them to Mesh::SetGeometry, which checks
 * them and computes the bounds. Mesh::Primitive makes each shape on first request and keeps it in
 * a cache shared by all callers, with a coarser shadow caster attached to the round ones.
 * Triangles are wound so that the cross product of their edges points the way the surface faces.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// Ids start at 1 and the counter is atomic, so meshes made on different threads still get
// different ids.
std::uint64_t NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

struct Builder {
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;

    // Returns the new vertex's index for use in triangles. The three arrays grow together, which
    // keeps their sizes equal as SetGeometry requires.
    std::uint32_t Add(Vec3 p, Vec3 n, Vec2 uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    // Two triangles a-b-c, a-c-d.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    // Moves the arrays out, so a builder is good for one mesh only.
    std::shared_ptr<Mesh> Build() {
        auto mesh = std::make_shared<Mesh>();
        mesh->SetGeometry(std::move(positions), std::move(normals), std::move(uvs),
                          std::move(indices));
        return mesh;
    }
};

// A square face centred at `center`, spanned by the half axes `right` and `up`, looking along
// `normal`.
void Face(Builder& b, Vec3 center, Vec3 right, Vec3 up, Vec3 normal) {
    // Each face adds four vertices of its own, because corners shared between cube faces would
    // need several normals at once. A cube therefore has 24 vertices and 36 indices.
    const auto i0 = b.Add(center - right - up, normal, {0, 0});
    const auto i1 = b.Add(center + right - up, normal, {1, 0});
    const auto i2 = b.Add(center + right + up, normal, {1, 1});
    const auto i3 = b.Add(center - right + up, normal, {0, 1});
    // Wind so that the triangle's normal agrees with `normal`.
    if (glm::dot(glm::cross(right, up), normal) > 0) {
        b.Quad(i0, i1, i2, i3);
    } else {
        b.Quad(i0, i3, i2, i1);
    }
}

std::shared_ptr<Mesh> MakeCube() {
    Builder b;
    const float h = 0.5f;
    Face(b, {h, 0, 0}, {0, 0, h}, {0, h, 0}, {1, 0, 0});
    Face(b, {-h, 0, 0}, {0, 0, -h}, {0, h, 0}, {-1, 0, 0});
    Face(b, {0, h, 0}, {h, 0, 0}, {0, 0, h}, {0, 1, 0});
    Face(b, {0, -h, 0}, {h, 0, 0}, {0, 0, -h}, {0, -1, 0});
    Face(b, {0, 0, h}, {-h, 0, 0}, {0, h, 0}, {0, 0, 1});
    Face(b, {0, 0, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, -1});
    return b.Build();
}

// A 10 by 10 square in the xz plane, with 11 x 11 = 121 vertices around 100 cells. u and v rise as
// x and z fall from 5 to -5.
std::shared_ptr<Mesh> MakePlane() {
    Builder b;
    constexpr int kCells = 10;
    for (int z = 0; z <= kCells; ++z) {
        for (int x = 0; x <= kCells; ++x) {
            const float u = static_cast<float>(x) / kCells, v = static_cast<float>(z) / kCells;
            b.Add({5.f - 10.f * u, 0, 5.f - 10.f * v}, {0, 1, 0}, {u, v});
        }
    }
    for (int z = 0; z < kCells; ++z) {
        for (int x = 0; x < kCells; ++x) {
            // Rows are 11 vertices long: cell x = 3, z = 2 starts at vertex 25, and the vertex one
            // row on is 36.
            const auto i = static_cast<std::uint32_t>(z * (kCells + 1) + x);
            const auto row = static_cast<std::uint32_t>(kCells + 1);
            // x and z run backwards, so this order faces +y.
            b.Quad(i, i + row, i + 1 + row, i + 1);
        }
    }
    return b.Build();
}

std::shared_ptr<Mesh> MakeQuad() {
    Builder b;
    Face(b, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
    return b.Build();
}

// A surface of revolution about y: rings from bottom to top, each with its radius, height, the
// radial and vertical parts of its normal and its texture v.
struct Ring {
    float radius, y, nr, ny, v;
};
void Revolve(Builder& b, const std::vector<Ring>& rings, int segments) {
    // Indices count from here, so a surface can be added to a builder that already holds vertices.
    const auto first = static_cast<std::uint32_t>(b.positions.size());
    for (const Ring& ring : rings) {
        // The inclusive end repeats the first point of the ring with u = 1. Sharing that vertex
        // with u = 0 would squeeze the whole texture backwards into the last segment.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float angle = u * 2.f * kPi;
            const float c = std::cos(angle), sn = std::sin(angle);
            b.Add({ring.radius * c, ring.y, ring.radius * sn},
                  glm::normalize(Vec3{ring.nr * c, ring.ny, ring.nr * sn}), {u, ring.v});
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t r = 0; r + 1 < rings.size(); ++r) {
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t a = first + r * row + s;
            // Faces outward only if the rings run from bottom to top. With 24 segments a row is 25
            // vertices, so a + row is the same angle on the ring above.
            b.Quad(a, a + row, a + row + 1, a + 1);
        }
    }
}

// Round primitives at full detail, and the coarser stand-ins their shadows are drawn with.
struct Detail {
    int rings;  // from pole to pole (a capsule: on each cap)
    int segments;
};
constexpr Detail kSphereDetail{16, 24}, kSphereShadowDetail{8, 12};
constexpr Detail kCapsuleDetail{8, 24}, kCapsuleShadowDetail{4, 12};
constexpr int kCylinderSegments = 24, kCylinderShadowSegments = 12;

// Sweeps phi from -90 to 90 degrees for a sphere of diameter 1. The full detail gives 17 rings of
// 25 vertices; the end rings shrink to the poles, where half of each quad has practically no area.
std::shared_ptr<Mesh> MakeSphere(Detail detail) {
    Builder b;
    std::vector<Ring> rings;
    for (int i = 0; i <= detail.rings; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(detail.rings);
        const float phi = -kPi / 2 + t * kPi;
        const float r = std::cos(phi), y = std::sin(phi);
        // At a pole the float cosine can land just below zero; the small addition keeps the radial
        // part of the normal positive.
        rings.push_back({0.5f * r, 0.5f * y, r + 1e-6f, y, t});
    }
    Revolve(b, rings, detail.segments);
    return b.Build();
}

// Two half spheres of radius 0.5, for a total height of 2. Both loops include the equator, at y =
// -0.5 and at y = 0.5, and the quads Revolve puts between those two rings form the straight wall.
// In texture v the lower cap takes 0 to 0.25, the wall 0.25 to 0.75 and the upper cap the rest.
std::shared_ptr<Mesh> MakeCapsule(Detail detail) {
    Builder b;
    const auto cap = static_cast<float>(detail.rings);
    std::vector<Ring> rings;
    for (int i = 0; i <= detail.rings; ++i) {  // lower hemisphere, centre at y = -0.5
        const float phi = -kPi / 2 + static_cast<float>(i) / cap * (kPi / 2);
        const float r = std::cos(phi), y = std::sin(phi);
        rings.push_back({0.5f * r, -0.5f + 0.5f * y, r + 1e-6f, y, 0.25f * (1 + y)});
    }
    for (int i = 0; i <= detail.rings; ++i) {  // upper hemisphere, centre at y = 0.5
        const float phi = static_cast<float>(i) / cap * (kPi / 2);
        const float r = std::cos(phi), y = std::sin(phi);
        rings.push_back({0.5f * r, 0.5f + 0.5f * y, r + 1e-6f, y, 0.75f + 0.25f * y});
    }
    Revolve(b, rings, detail.segments);
    return b.Build();
}

std::shared_ptr<Mesh> MakeCylinder(int segments) {
    Builder b;
    Revolve(b, {{0.5f, -1.f, 1, 0, 0}, {0.5f, 1.f, 1, 0, 1}}, segments);
    for (const float y : {-1.f, 1.f}) {  // caps as fans
        // y is both the cap's height and the direction it faces. The caps need rim vertices of
        // their own, since the side's normals point outward instead.
        const Vec3 normal{0, y, 0};
        const auto center = b.Add({0, y, 0}, normal, {0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float angle = static_cast<float>(s) / static_cast<float>(segments) * 2.f * kPi;
            b.Add({0.5f * std::cos(angle), y, 0.5f * std::sin(angle)}, normal,
                  {0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle)});
        }
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t a = center + 1 + s;
            // Angles run from +x towards +z, so the top needs the reverse order to face +y.
            if (y > 0) {
                b.indices.insert(b.indices.end(), {center, a + 1, a});
            } else {
                b.indices.insert(b.indices.end(), {center, a, a + 1});
            }
        }
    }
    return b.Build();
}

std::shared_ptr<Mesh> WithShadowCaster(std::shared_ptr<Mesh> mesh,
                                       std::shared_ptr<const Mesh> caster) {
    mesh->SetShadowCaster(std::move(caster));
    return mesh;
}

}  // namespace

Mesh::Mesh() : _id(NextId()) {}

void Mesh::SetGeometry(std::vector<Vec3> positions, std::vector<Vec3> normals,
                       std::vector<Vec2> uvs, std::vector<std::uint32_t> indices) {
    // All checks come before the first member is changed, so a throw leaves the mesh as it was.
    // Empty normals or uvs are accepted.
    if (!normals.empty() && normals.size() != positions.size()) {
        throw InvalidArgumentError(Str("Mesh::SetGeometry: ", normals.size(), " normals for ",
                                       positions.size(), " positions"));
    }
    if (!uvs.empty() && uvs.size() != positions.size()) {
        throw InvalidArgumentError(
            Str("Mesh::SetGeometry: ", uvs.size(), " uvs for ", positions.size(), " positions"));
    }
    if (indices.size() % 3 != 0) {
        throw InvalidArgumentError(Str("Mesh::SetGeometry: ", indices.size(),
                                       " indices is not a whole number of triangles"));
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // RecalculateNormals looks up positions by these indices without a check of its own and
        // relies on this one.
        if (indices[i] >= positions.size()) {
            throw InvalidArgumentError(Str("Mesh::SetGeometry: index ", i, " is ", indices[i],
                                           ", past the ", positions.size(), " positions"));
        }
    }
    _positions = std::move(positions);
    _normals = std::move(normals);
    _uvs = std::move(uvs);
    _indices = std::move(indices);
    if (_positions.empty()) {
        _bounds = {};
    } else {
        // Takes in every position, including those no triangle uses.
        Vec3 lo = _positions.front(), hi = lo;
        for (const Vec3& p : _positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        _bounds = Bounds::FromMinMax(lo, hi);
    }
    // Goes up with each change here and in RecalculateNormals, so data derived from an older state
    // can be told apart.
    ++_revision;
}

void Mesh::RecalculateNormals() {
    std::vector<Vec3> normals(_positions.size(), Vec3{0});
    for (std::size_t i = 0; i + 2 < _indices.size(); i += 3) {
        const Vec3 a = _positions[_indices[i]], b = _positions[_indices[i + 1]],
                   c = _positions[_indices[i + 2]];
        // Left unnormalised on purpose: its length is twice the triangle's area, so a triangle of
        // area 3 weighs three times as much as one of area 1 in a shared vertex's normal.
        const Vec3 n = glm::cross(b - a, c - a);
        for (std::size_t k = 0; k < 3; ++k) normals[_indices[i + k]] += n;
    }
    for (Vec3& n : normals) {
        const float length = glm::length(n);
        // A vertex with no triangles, or only zero-area ones, has no direction to normalise; it
        // gets +y instead of a division by zero.
        n = length > 0 ? n / length : Vec3{0, 1, 0};
    }
    _normals = std::move(normals);
    ++_revision;
}

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
    static std::mutex mutex;
    static std::array<std::shared_ptr<const Mesh>, 7> cache;
    // Held while a shape is built, so two threads cannot both fill a slot. The shape functions
    // must not call Primitive, as this mutex cannot be locked again by the same thread.
    const std::lock_guard lock(mutex);
    auto& slot = cache.at(static_cast<std::size_t>(type));
    if (!slot) {
        switch (type) {
            case PrimitiveType::None:
                return nullptr;
            case PrimitiveType::Cube:
                slot = MakeCube();
                break;
            case PrimitiveType::Plane:
                slot = MakePlane();
                break;
            case PrimitiveType::Quad:
                slot = MakeQuad();
                break;
            case PrimitiveType::Sphere:
                slot = WithShadowCaster(MakeSphere(kSphereDetail), MakeSphere(kSphereShadowDetail));
                break;
            case PrimitiveType::Capsule:
                slot = WithShadowCaster(MakeCapsule(kCapsuleDetail),
                                        MakeCapsule(kCapsuleShadowDetail));
                break;
            case PrimitiveType::Cylinder:
                slot = WithShadowCaster(MakeCylinder(kCylinderSegments),
                                        MakeCylinder(kCylinderShadowSegments));
                break;
        }
    }
    return slot;
}

// The matrix must be affine, since w is dropped.
Bounds TransformBounds(const Bounds& local, const Mat4& localToWorld) {
    // The box of the transformed box: centre moves, extents take the absolute matrix.
    const Vec3 center = Vec3(localToWorld * Vec4(local.center, 1.f));
    Vec3 extents{0};
    for (int column = 0; column < 3; ++column) {
        // A quarter turn about z takes extents (1, 2, 3) to (2, 1, 3). Without the absolute value
        // the y column (-1, 0, 0) would give -2.
        extents += glm::abs(Vec3(localToWorld[column])) * local.extents[column];
    }
    return {center, extents};
}

}  // namespace engine
