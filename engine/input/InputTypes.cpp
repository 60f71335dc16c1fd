#include "engine/input/InputTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/input/Camera.h"

namespace engine {

void RegisterInputTypes() { ComponentTypes::Register<Camera>(); }

}  // namespace engine
