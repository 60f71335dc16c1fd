#pragma once
// Colliders: the shapes of the 3D physics world, as components. Every enabled collider on an
// active object takes part in queries and contacts; its object's layer filters queries.
// Contacts begin and end after fixed steps, and their hooks reach the enabled components of
// both objects. A trigger contact needs a rigid body (dynamic or kinematic) on one side, a
// collision a dynamic body. A contact with a collider that was disabled ends at the next step;
// one with a destroyed collider ends without hooks.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Fwd.h"

namespace engine {

namespace physics_detail {
struct ColliderEntry;
class PhysicsScene;
}  // namespace physics_detail

// Triangles in the collider's local space, for mesh colliders (counter-clockwise seen from the
// outside). Shared: several colliders may use one mesh; do not change it while one uses it.
class CollisionMesh final : public Asset {
public:
    [[nodiscard]] const char* assetKind() const noexcept override { return "CollisionMesh"; }
    // From any mesh with positions() and indices() (a render mesh), without depending on it.
    template <class MeshLike>
    [[nodiscard]] static std::shared_ptr<CollisionMesh> From(const MeshLike& mesh) {
        auto collision = std::make_shared<CollisionMesh>();
        collision->vertices.assign(mesh.positions().begin(), mesh.positions().end());
        collision->indices.assign(mesh.indices().begin(), mesh.indices().end());
        return collision;
    }
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle, each < vertices.size()
};

// The shape description the physics world builds its shape from.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    Vec3 center{0, 0, 0};  // local offset of the shape
    Vec3 size{1, 1, 1};    // box
    float radius = 0.5f;   // sphere, capsule
    float height = 2.f;    // capsule, end to end
    int direction = 1;     // capsule axis: 0 x, 1 y, 2 z
    const CollisionMesh* mesh = nullptr;
};

class Collider : public Component {
public:
    ~Collider() override;

    // A trigger reports trigger contacts and never pushes anything.
    [[nodiscard]] bool isTrigger() const noexcept { return _isTrigger; }
    void SetTrigger(bool trigger);

    // The world axis-aligned box the physics world holds for this collider, after taking over
    // every transform change; an empty box at the object's position while it is not in the
    // world (disabled collider or inactive object).
    [[nodiscard]] Bounds bounds() const;
    // The rigid body on this collider's object, or nullptr (static collider).
    [[nodiscard]] RigidBody* attachedRigidBody() const;
    // Appends the collider's surface as world triangles (three points each): boxes as 12
    // triangles, meshes as theirs, spheres and capsules as their world box.
    void AppendWorldTriangles(std::vector<Vec3>& triangles) const;

    [[nodiscard]] virtual ColliderShape shape() const = 0;

    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;
    void OnDisabled() override;

protected:
    // Setters call this so the physics world rebuilds the shape before its next use.
    void ShapeChanged();

private:
    friend class physics_detail::PhysicsScene;
    bool _isTrigger = false;
    physics_detail::ColliderEntry* _entryInternal = nullptr;
};

class BoxCollider final : public Collider {
public:
    ENGINE_COMPONENT(BoxCollider)
    [[nodiscard]] Vec3 size() const noexcept { return _size; }
    [[nodiscard]] Vec3 center() const noexcept { return _center; }
    void SetSize(Vec3 size);  // local units, each axis >= 0
    void SetCenter(Vec3 center);
    [[nodiscard]] ColliderShape shape() const override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    Vec3 _size{1, 1, 1};
    Vec3 _center{0, 0, 0};
};

class SphereCollider final : public Collider {
public:
    ENGINE_COMPONENT(SphereCollider)
    [[nodiscard]] float radius() const noexcept { return _radius; }
    [[nodiscard]] Vec3 center() const noexcept { return _center; }
    // Local units; the largest axis of the world scale scales it.
    void SetRadius(float radius);
    void SetCenter(Vec3 center);
    [[nodiscard]] ColliderShape shape() const override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    float _radius = 0.5f;
    Vec3 _center{0, 0, 0};
};

class CapsuleCollider final : public Collider {
public:
    ENGINE_COMPONENT(CapsuleCollider)
    [[nodiscard]] float radius() const noexcept { return _radius; }
    [[nodiscard]] float height() const noexcept { return _height; }
    [[nodiscard]] int direction() const noexcept { return _direction; }
    [[nodiscard]] Vec3 center() const noexcept { return _center; }
    void SetRadius(float radius);
    // End to end, including both caps; a height below twice the radius makes a sphere.
    void SetHeight(float height);
    void SetDirection(int axis);  // 0 x, 1 y, 2 z; InvalidArgumentError otherwise
    void SetCenter(Vec3 center);
    [[nodiscard]] ColliderShape shape() const override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    float _radius = 0.5f;
    float _height = 2.f;
    std::int32_t _direction = 1;
    Vec3 _center{0, 0, 0};
};

// A triangle mesh; static only (a rigid body on its object is ignored for it and logged).
class MeshCollider final : public Collider {
public:
    ENGINE_COMPONENT(MeshCollider)
    [[nodiscard]] const std::shared_ptr<CollisionMesh>& sharedMesh() const noexcept {
        return _sharedMesh;
    }
    // nullptr or a mesh without triangles leaves the collider without a shape (no hits).
    // Indices outside the vertices are an InvalidArgumentError.
    void SetSharedMesh(std::shared_ptr<CollisionMesh> mesh);
    [[nodiscard]] ColliderShape shape() const override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    std::shared_ptr<CollisionMesh> _sharedMesh;
};

}  // namespace engine
