/*
 * Makes Animator and AnimatorControllerAsset known to the registries of component and settings
 * asset types.
 */
#include "engine/animation/AnimationTypes.h"

#include "engine/animation/Animator.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterAnimationTypes() {
    ComponentTypes::Register<Animator>();
    SettingsAssetTypes::Register<AnimatorControllerAsset>();
}

}  // namespace engine
