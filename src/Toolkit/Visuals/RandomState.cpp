/*
 * Writes a fresh random integer into an animator parameter whenever its state is entered.
 */
#include "src/Toolkit/Visuals/RandomState.h"

#include "engine/animation/Animator.h"
#include "engine/core/Random.h"

namespace Olvarn {

void RandomState::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                               int layer) {
    (void)state, (void)layer;
    // `_max` itself is never drawn: limits of 0 and 3 give 0, 1 or 2. Hashing on entry means a
    // changed name applies from the next one.
    animator.SetInteger(engine::Animator::StringToHash(_toHashString),
                        engine::Random::Range(_min, _max));
}

void RandomState::VisitFields(engine::FieldVisitor& v) {
    v("_toHashString", _toHashString);
    v("_min", _min);
    v("_max", _max);
}

}  // namespace Olvarn
