/*
 * Keeps the registered animators in a list and updates them in the Animators frame step. An
 * animator stores its own slot index, so adding and removing need no search. Remove just blanks
 * the slot, so an Update running inside Step can remove animators without shifting the ones still
 * to come; Step closes the gaps afterwards.
 */
#include "engine/animation/internal/AnimatorSystem.h"

#include "engine/core/GuardedCall.h"

namespace engine {

AnimatorSystem::AnimatorSystem(World& world) : _world(world) {
    world.AddFrameStep(FramePhase::Animators, [this] { Step(); });
}

void AnimatorSystem::Add(Animator& animator) {
    if (animator._systemIndexInternal >= 0) return;
    animator._systemIndexInternal = static_cast<std::int32_t>(_animators.size());
    _animators.push_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
    if (animator._systemIndexInternal < 0) return;
    _animators[static_cast<std::size_t>(animator._systemIndexInternal)] = nullptr;
    animator._systemIndexInternal = -1;
    _holes = true;
}

void AnimatorSystem::Step() {
    const Time& time = _world.time();
    // Animators enabled during the step wait for the next frame.
    const std::size_t count = _animators.size();
    for (std::size_t i = 0; i < count; ++i) {
        Animator* animator = _animators[i];
        if (!animator) continue;
        const float delta = animator->updateMode() == AnimatorUpdateMode::UnscaledTime
                                ? time.unscaledDeltaTime
                                : time.deltaTime;
        GuardedCall(animator, [&] { animator->Update(delta); });
    }
    if (!_holes) return;
    std::size_t kept = 0;
    // Packs in order and renumbers: [a, null, c] becomes [a, c] and c's index drops from 2 to 1,
    // without which Remove would blank the wrong slot.
    for (Animator* animator : _animators) {
        if (!animator) continue;
        animator->_systemIndexInternal = static_cast<std::int32_t>(kept);
        _animators[kept++] = animator;
    }
    _animators.resize(kept);
    _holes = false;
}

}  // namespace engine
