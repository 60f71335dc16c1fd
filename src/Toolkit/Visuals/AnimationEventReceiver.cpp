/*
 * Helpers for components that receive animation events: one makes sure an animator is present, one
 * fetches the event being fired, and one reports an argument of the wrong type.
 */
#include "src/Toolkit/Visuals/AnimationEventReceiver.h"

#include "engine/animation/Animator.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace Olvarn::detail {

void RequireAnimator(engine::Component& receiver) {
    // An animator already on the object is kept; one is added only when none is found.
    if (!receiver.sceneObject().GetComponent<engine::Animator>())
        receiver.sceneObject().AddComponent<engine::Animator>();
}

const engine::AnimationEvent& FiringEvent(const engine::Component& receiver) {
    const auto* animator = receiver.sceneObject().GetComponent<engine::Animator>();
    const engine::AnimationEvent* event = animator ? animator->firingEvent() : nullptr;
    // Covers both an object without an animator and an animator that is not firing, so the
    // returned reference always has an event behind it.
    if (!event) {
        throw engine::InvalidArgumentError(
            engine::Str(receiver.typeName(), ".OnEvent on '", receiver.sceneObject().name(),
                        "': no argument, and no animation event is calling it"));
    }
    return *event;
}

// Always throws, so control never comes back to the caller.
void ThrowWrongArgument(const engine::Component& receiver) {
    throw engine::InvalidCastError(engine::Str(receiver.typeName(), ".OnEvent on '",
                                               receiver.sceneObject().name(),
                                               "': the argument is not of the receiver's type"));
}

}  // namespace Olvarn::detail
