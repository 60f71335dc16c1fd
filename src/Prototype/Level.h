#pragma once
// Abstract component base of levels: answers ILevel's object accessors with its own.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "src/Prototype/ILevel.h"

namespace Olvarn::Prototype {

class Level : public engine::Component, public ILevel {
public:
    void OnGameOver() override = 0;
    void OnGameStart() override = 0;
    void Init(Manager& manager) override = 0;

    [[nodiscard]] engine::SceneObject& sceneObject() const noexcept override {
        return engine::Component::sceneObject();
    }
    [[nodiscard]] engine::Transform& transform() const noexcept override {
        return engine::Component::transform();
    }
};

}  // namespace Olvarn::Prototype
