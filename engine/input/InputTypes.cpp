/*
 * Makes Camera and PhysicsRaycaster known to the component registry, so data files can use them.
 */
#include "engine/input/InputTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/input/Camera.h"
#include "engine/input/PhysicsRaycaster.h"

namespace engine {

void RegisterInputTypes() {
    ComponentTypes::Register<Camera>();
    ComponentTypes::Register<PhysicsRaycaster>();
}

}  // namespace engine
