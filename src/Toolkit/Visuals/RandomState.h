#pragma once
// Lets an animator's state machine branch at random: put it in a state's behaviours, and every
// time the state is entered the integer parameter `_toHashString` takes a random value in
// [`_min`, `_max`) from the shared generator (`_min` when `_max` <= `_min`).
#include <string>

#include "engine/animation/StateBehaviour.h"
#include "engine/core/Component.h"

namespace Olvarn {

class RandomState final : public engine::Component, public engine::StateBehaviour {
public:
    ENGINE_COMPONENT(RandomState)

    // A missing parameter, or one not an integer, is the animator's warning and changes nothing.
    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                      int layer) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    std::string _toHashString = "random";
    std::int32_t _min = 0;
    std::int32_t _max = 3;
};

}  // namespace Olvarn
