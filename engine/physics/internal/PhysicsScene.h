#pragma once
// Internal to engine/physics: the Bullet world behind the physics components. Only the module's
// .cpp files include this header.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Fwd.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Fwd.h"
#include "engine/physics/Physics.h"

namespace engine::physics_detail {

struct ColliderEntry {
    Collider* collider = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btRigidBody> object;
    RigidBody* body = nullptr;  // the body that moves it (dynamic or kinematic), or nullptr
    bool dynamic = false;       // moved by the simulation, transform written back
    bool trigger = false;
    bool dirty = true;               // shape or body settings changed: rebuilt at the next sync
    std::uint64_t worldVersion = 0;  // of the transform, when its pose was last taken over
    Vec3 builtScale{1, 1, 1};
    Vec3 center{0, 0, 0};
    Vec3 velocityBeforeStep{0, 0, 0};  // collisions report the velocity they met with
    std::size_t index = 0;             // in PhysicsScene::_entries
};

struct JointEntry {
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    bool dirty = true;
    std::size_t index = 0;
};

class PhysicsScene final : public WorldSystem {
public:
    explicit PhysicsScene(World& world);
    ~PhysicsScene() override;

    // The physics world of the current world (made on first use); cached for queries.
    static PhysicsScene& Current();
    static PhysicsScene& Of(World& world) { return world.System<PhysicsScene>(); }

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void MarkDirty(Collider& collider);
    // A rigid body on `object` appeared, went or changed its settings.
    void BodyChanged(const SceneObject& object);
    void Add(Joint& joint);
    void Remove(Joint& joint);
    void MarkDirty(Joint& joint);

    // Takes over transform changes and rebuilds what changed.
    void Sync();
    // The colliders in the world, into `out` (cleared first).
    void Colliders(std::vector<Collider*>& out) const {
        out.clear();
        for (const auto& entry : _entries) out.push_back(entry->collider);
    }
    [[nodiscard]] Bounds BoundsOf(const Collider& collider);
    // The Bullet body that `body` drives, or nullptr while it is not in the world.
    [[nodiscard]] btRigidBody* DriverOf(const RigidBody& body);

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                 TriggerHandling triggers);
    int RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance, LayerMask mask,
                   TriggerHandling triggers);
    int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask,
                   std::vector<Collider*>& out, TriggerHandling triggers);

    // Runs the fixed steps that the frame's time needs.
    void FixedPhase();
    // One fixed step of `dt` seconds: sync, simulate, write back, contact hooks.
    void Step(float dt);

    [[nodiscard]] Vec3 gravity() const noexcept { return _gravity; }
    void SetGravity(Vec3 gravity);
    [[nodiscard]] int maxStepsPerFrame() const noexcept { return _maxSteps; }
    void SetMaxStepsPerFrame(int steps) { _maxSteps = steps; }

private:
    struct ContactKey {
        std::uint64_t a = 0, b = 0;  // (slot << 32 | generation) of both colliders, a < b
        friend bool operator<(const ContactKey& x, const ContactKey& y) noexcept {
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        }
        friend bool operator==(const ContactKey&, const ContactKey&) = default;
    };
    struct Contact {
        ContactKey key;
        Handle<Collider> a, b;
        bool trigger = false;
    };
    struct ContactEvent {
        Contact contact;
        bool begin = true;
        Collision forA, forB;  // collisions only
    };

    void Rebuild(ColliderEntry& entry);
    void RemoveFromWorld(ColliderEntry& entry);
    void ApplyPose(ColliderEntry& entry, std::uint64_t worldVersion);
    void BuildJoint(JointEntry& entry);
    void DropJointsOf(const ColliderEntry& entry);
    ColliderEntry* EntryDrivenBy(const RigidBody& body) const;
    void WriteBack();
    void FindContacts();
    void Deliver();
    void FillCollision(const btPersistentManifold& manifold, bool sideA, Collision& out) const;

    World& _owner;
    std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btDbvtBroadphase> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btOverlapFilterCallback> _pairFilter;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    std::vector<std::unique_ptr<ColliderEntry>> _entries;
    std::vector<std::unique_ptr<JointEntry>> _joints;
    // Dynamic entries by depth in the scene tree, reused by every write-back.
    std::vector<std::pair<int, ColliderEntry*>> _writeBackOrder;
    std::uint64_t _syncedGlobalChange = ~std::uint64_t{0};
    bool _anyDirty = false;
    Vec3 _gravity{0, -9.81f, 0};
    int _maxSteps = 8;
    double _accumulator = 0;

    std::vector<Contact> _contacts, _previousContacts;
    std::vector<ContactEvent> _events;
    struct RayHitInternal {
        ColliderEntry* entry;
        float fraction;
        Vec3 normal;
    };
    std::vector<RayHitInternal> _rayHits;
};

}  // namespace engine::physics_detail
