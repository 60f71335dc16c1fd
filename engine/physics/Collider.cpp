/*
 * Turns the settings of the box, sphere, capsule and mesh components into shapes for the world's
 * PhysicsScene. Enabling a collider adds it to that scene and disabling removes it; in between, a
 * setter stores its value and calls ShapeChanged, which marks the collider dirty there. The
 * virtual shape() packs the current fields into a ColliderShape, and AppendWorldTriangles reads
 * the same description to produce world-space triangles. While _entryInternal is null, setters
 * only store values and bounds() falls back to an empty box.
 */
#include "engine/physics/Collider.h"

#include <array>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/internal/PhysicsScene.h"

namespace engine {
namespace {

using physics_detail::PhysicsScene;

// The negated comparison also rejects NaN, for which `value >= 0` is false; a plain `value < 0`
// test would let it through.
void CheckNonNegative(const char* where, float value) {
    if (!(value >= 0))
        throw InvalidArgumentError(Str(where, ": expected a value >= 0, got ", value));
}

// Appends the 12 triangles of a box given by its 8 corners (index bit 0: +x, bit 1: +y,
// bit 2: +z), each wound so that its normal points out of the box.
void AppendBox(const std::array<Vec3, 8>& corner, std::vector<Vec3>& out) {
    // Each row walks around one face, so cutting it along the a-c diagonal gives two triangles.
    // The rows alone do not decide which way a face points; the swap below does.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    Vec3 middle{0, 0, 0};
    for (const Vec3& c : corner) middle += c * 0.125f;
    for (const auto& face : kFaces) {
        const auto at = [&corner](int index) { return corner[static_cast<std::size_t>(index)]; };
        Vec3 a = at(face[0]), b = at(face[1]), c = at(face[2]), d = at(face[3]);
        const Vec3 faceMiddle = (a + b + c + d) * 0.25f;
        // Swapping b and d reverses the walk and so flips both triangles. For an unrotated unit
        // box, row {0, 2, 6, 4} has edges +y and +y+z, whose cross product points to +x while the
        // face lies at -x: the dot product is negative and the order becomes 0, 4, 6, 2. A
        // mirroring scale changes the sign of the cross product, which is why the test uses the
        // actual corners.
        if (glm::dot(glm::cross(b - a, c - a), faceMiddle - middle) < 0) std::swap(b, d);
        out.insert(out.end(), {a, b, c, a, c, d});
    }
}

}  // namespace

Collider::~Collider() = default;

void Collider::VisitFields(FieldVisitor& visitor) {
    visitor("_isTrigger", _isTrigger);
}

void Collider::OnEnabled() {
    PhysicsScene::Of(world()).Add(*this);
}

void Collider::OnDisabled() {
    // The lookup may find no scene, in which case there is nothing to remove the collider from.
    if (auto* scene = world().FindSystem<PhysicsScene>()) scene->Remove(*this);
}

void Collider::ShapeChanged() {
    if (_entryInternal) PhysicsScene::Of(world()).MarkDirty(*this);
}

void Collider::SetTrigger(bool trigger) {
    // An unchanged value returns early, so the shape is not marked for a needless rebuild.
    if (trigger == _isTrigger) return;
    _isTrigger = trigger;
    ShapeChanged();
}

Bounds Collider::bounds() const {
    if (!_entryInternal) return Bounds{transform().position(), Vec3(0, 0, 0)};
    return PhysicsScene::Of(world()).BoundsOf(*this);
}

// A disabled body counts as none, so the caller then sees a static collider.
RigidBody* Collider::attachedRigidBody() const {
    RigidBody* body = sceneObject().GetComponent<RigidBody>();
    return body && body->isActiveAndEnabled() ? body : nullptr;
}

// Boxes and meshes come from shape() and the transform, so they need no scene entry and boxes keep
// their rotation. Spheres and capsules go through bounds(); outside the physics world their 12
// triangles collapse to the object's position.
void Collider::AppendWorldTriangles(std::vector<Vec3>& triangles) const {
    const ColliderShape description = shape();
    const Mat4 toWorld = transform().localToWorldMatrix();
    auto world = [&](Vec3 local) { return Vec3(toWorld * Vec4(local, 1.f)); };
    if (description.kind == ColliderShape::Kind::Box) {
        std::array<Vec3, 8> corner;
        for (int i = 0; i < 8; ++i) {
            // The bits of i pick the signs in the order AppendBox expects: i = 5 (binary 101)
            // gives (0.5, -0.5, 0.5), so size (2, 4, 6) puts that corner at (1, -2, 3) from the
            // center.
            const Vec3 sign{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
            corner[static_cast<std::size_t>(i)] =
                world(description.center + sign * description.size);
        }
        AppendBox(corner, triangles);
        return;
    }
    if (description.kind == ColliderShape::Kind::Mesh) {
        if (!description.mesh) return;
        for (std::uint32_t index : description.mesh->indices) {
            triangles.push_back(world(description.mesh->vertices[index]));
        }
        return;
    }
    const Bounds box = bounds();
    std::array<Vec3, 8> corner;
    for (int i = 0; i < 8; ++i) {
        corner[static_cast<std::size_t>(i)] = {(i & 1) ? box.max().x : box.min().x,
                                               (i & 2) ? box.max().y : box.min().y,
                                               (i & 4) ? box.max().z : box.min().z};
    }
    AppendBox(corner, triangles);
}

// --- Box ---

void BoxCollider::SetSize(Vec3 size) {
    // All three axes are checked before the assignment, so a throw leaves the old size in place.
    CheckNonNegative("BoxCollider::SetSize x", size.x);
    CheckNonNegative("BoxCollider::SetSize y", size.y);
    CheckNonNegative("BoxCollider::SetSize z", size.z);
    _size = size;
    ShapeChanged();
}

void BoxCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = _center;
    s.size = _size;
    return s;
}

// Overrides call the base version first; without that call _isTrigger would not reach the visitor.
void BoxCollider::VisitFields(FieldVisitor& visitor) {
    Collider::VisitFields(visitor);
    visitor("_size", _size);
    visitor("_center", _center);
}

// --- Sphere ---

void SphereCollider::SetRadius(float radius) {
    CheckNonNegative("SphereCollider::SetRadius", radius);
    _radius = radius;
    ShapeChanged();
}

void SphereCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = _center;
    s.radius = _radius;
    return s;
}

void SphereCollider::VisitFields(FieldVisitor& visitor) {
    Collider::VisitFields(visitor);
    visitor("_radius", _radius);
    visitor("_center", _center);
}

// --- Capsule ---

void CapsuleCollider::SetRadius(float radius) {
    CheckNonNegative("CapsuleCollider::SetRadius", radius);
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    CheckNonNegative("CapsuleCollider::SetHeight", height);
    _height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2) {
        throw InvalidArgumentError(
            Str("CapsuleCollider::SetDirection: expected 0, 1 or 2, got ", axis));
    }
    _direction = axis;
    ShapeChanged();
}

void CapsuleCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = _center;
    s.radius = _radius;
    s.height = _height;
    // SetDirection admits only 0 to 2, but VisitFields hands out the field without that check, so
    // any other value, such as 7, is described as the y axis.
    s.direction = _direction >= 0 && _direction <= 2 ? _direction : 1;
    return s;
}

void CapsuleCollider::VisitFields(FieldVisitor& visitor) {
    Collider::VisitFields(visitor);
    visitor("_radius", _radius);
    visitor("_height", _height);
    visitor("_direction", _direction);
    visitor("_center", _center);
}

// --- Mesh ---

void MeshCollider::SetSharedMesh(std::shared_ptr<CollisionMesh> mesh) {
    if (mesh) {
        // The whole mesh is checked before it is stored, so a bad index leaves the previous mesh
        // in use. With 4 vertices, index 3 passes and index 4 throws.
        for (std::uint32_t index : mesh->indices) {
            if (index >= mesh->vertices.size()) {
                throw InvalidArgumentError(Str("MeshCollider::SetSharedMesh: index ", index,
                                               " outside the ", mesh->vertices.size(),
                                               " vertices"));
            }
        }
    }
    _sharedMesh = std::move(mesh);
    ShapeChanged();
}

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Mesh;
    // A non-owning pointer: it stays valid only while something, such as this collider's
    // _sharedMesh, keeps the mesh alive.
    s.mesh = _sharedMesh.get();
    return s;
}

void MeshCollider::VisitFields(FieldVisitor& visitor) {
    Collider::VisitFields(visitor);
    visitor("_sharedMesh", _sharedMesh);
}

}  // namespace engine
