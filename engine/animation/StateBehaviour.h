#pragma once
// Code attached to an animator state: told when the state is entered, on every animator update
// while it plays, and when it is left. Implemented by components; states refer to them by handle.
#include "engine/animation/AnimatorStateInfo.h"
#include "engine/animation/Fwd.h"

namespace engine {

class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    // When the state starts playing (at Play, or when a cross-fade towards it begins).
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) {
        (void)animator, (void)state, (void)layer;
    }
    // After each animator update that advanced the state.
    virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) {
        (void)animator, (void)state, (void)layer;
    }
    // When another state has replaced it (at Play, or when a cross-fade away from it ends).
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) {
        (void)animator, (void)state, (void)layer;
    }
};

}  // namespace engine
