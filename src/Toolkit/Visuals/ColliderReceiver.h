#pragma once
// Relays the physics contacts of its object to code: a collision that begins raises
// onCollisionEnter with the collision record (valid during the call only), a trigger contact
// that begins raises onTriggerEnter with the other collider.
#include <functional>

#include "engine/core/Component.h"
#include "engine/physics/Collision.h"
#include "src/Toolkit/Core/Event.h"

namespace Olvarn {

class ColliderReceiver final : public engine::Component {
public:
    ENGINE_COMPONENT(ColliderReceiver)

    using CollisionDelegate = std::function<void(const engine::Collision&)>;
    using TriggerDelegate = std::function<void(engine::Collider&)>;

    Event<const engine::Collision&> onCollisionEnter;
    Event<engine::Collider&> onTriggerEnter;

    void OnCollisionBegin(const engine::Collision& collision) override {
        if (!onCollisionEnter.empty()) onCollisionEnter.Raise(collision);
    }
    void OnTriggerBegin(engine::Collider& other) override {
        if (!onTriggerEnter.empty()) onTriggerEnter.Raise(other);
    }
};

}  // namespace Olvarn
