#pragma once
// Declarations of the module's types, for headers that only name them.

namespace engine {

class Asset;
class Component;
class EngineObject;
class FieldVisitor;
class Scene;
class SceneObject;
class Transform;
class World;

}  // namespace engine
