#pragma once
// What a collision hook receives: the other side of the contact and where the two touch.
#include <array>

#include "engine/core/Math.h"
#include "engine/physics/Fwd.h"

namespace engine {

struct ContactPoint {
    Vec3 point{0, 0, 0};   // world position on the other collider's surface
    Vec3 normal{0, 1, 0};  // world normal pointing from the other collider towards this one
    float separation = 0;  // negative while the shapes overlap
};

// One side's view of a collision contact. The pointers are valid during the hook only.
struct Collision {
    static constexpr int kMaxContacts = 4;

    Collider* collider = nullptr;      // the other collider
    Collider* thisCollider = nullptr;  // the collider of the object receiving the hook
    RigidBody* rigidBody = nullptr;    // the other collider's body, or nullptr when static
    Vec3 relativeVelocity{0, 0, 0};    // other body's velocity minus this one's, world units/s
    std::array<ContactPoint, kMaxContacts> contacts{};
    int contactCount = 0;  // 0 for the end of a contact
};

}  // namespace engine
