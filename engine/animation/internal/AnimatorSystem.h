#pragma once
// Internal to engine/animation: the world system that keeps the enabled animators and advances
// them in the animator phase.
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace engine {

class AnimatorSystem final : public WorldSystem {
public:
    explicit AnimatorSystem(World& world);

    void Add(Animator& animator);
    void Remove(Animator& animator);

private:
    void Step();

    World& _world;
    std::vector<Animator*> _animators;
    bool _holes = false;
};

}  // namespace engine
