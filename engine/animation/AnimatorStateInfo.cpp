/*
 * Tells whether a state snapshot bears a name, by comparing hashes, not text.
 */
#include "engine/animation/AnimatorStateInfo.h"

#include "engine/animation/Animator.h"

namespace engine {

bool AnimatorStateInfo::IsName(std::string_view name) const noexcept {
    return nameHash == Animator::StringToHash(name);
}

}  // namespace engine
