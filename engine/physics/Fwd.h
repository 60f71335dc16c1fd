#pragma once
// Declarations of the module's types, for headers that only name them.

namespace engine {

class Collider;
struct Collision;
class Joint;
class RigidBody;

}  // namespace engine
