/*
 * Registers the level-complete banner and the button press animation with the engine's component
 * registry, one call per type.
 */
#include "src/Kit/UI/KitUITypes.h"

#include "engine/core/TypeRegistry.h"
#include "src/Kit/UI/ButtonPressAnimation.h"
#include "src/Kit/UI/LevelComplete.h"

namespace Harlune::UI {

void RegisterKitUITypes() {
    engine::ComponentTypes::Register<Harlune::HyperCasual::LevelComplete>();
    engine::ComponentTypes::Register<ButtonPressAnimation>();
}

}  // namespace Harlune::UI
