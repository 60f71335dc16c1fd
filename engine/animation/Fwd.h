#pragma once
// Declarations of the module's types, for headers that only name them.

namespace engine {

class Animator;
class StateBehaviour;

}  // namespace engine
