/*
 * Registers the four toolkit input component types with the engine's type registry in one call,
 * which has to come before data files that use them are loaded.
 */
#include "src/Toolkit/Input/ToolkitInputTypes.h"

#include "engine/core/TypeRegistry.h"
#include "src/Toolkit/Input/TouchControlListener.h"
#include "src/Toolkit/Input/TouchController.h"
#include "src/Toolkit/Input/TransformKeeper.h"
#include "src/Toolkit/Input/TransformRecorder.h"

namespace Olvarn {

void RegisterToolkitInputTypes() {
    engine::ComponentTypes::Register<TouchController>();
    engine::ComponentTypes::Register<TouchControlListener>();
    engine::ComponentTypes::Register<TransformRecorder>();
    engine::ComponentTypes::Register<TransformKeeper>();
}

}  // namespace Olvarn
