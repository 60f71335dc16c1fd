#pragma once
#include "engine/core/Fwd.h"
// The contract between the level-flow manager and a level. A level is any component that
// implements it, usually a subclass of Level.

namespace Olvarn::Prototype {

class Manager;

class ILevel {
public:
    virtual ~ILevel() = default;

    [[nodiscard]] virtual engine::SceneObject& sceneObject() const noexcept = 0;
    [[nodiscard]] virtual engine::Transform& transform() const noexcept = 0;
    // Called once each time the level is prepared, before it slides in.
    virtual void Init(Manager& manager) = 0;
    // Called when the slide-in has ended and play starts.
    virtual void OnGameStart() = 0;
    // For the level's own use; the manager never calls it.
    virtual void OnGameOver() = 0;
};

}  // namespace Olvarn::Prototype
