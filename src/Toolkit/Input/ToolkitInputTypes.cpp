#include "src/Toolkit/Input/ToolkitInputTypes.h"

#include "engine/core/TypeRegistry.h"
#include "src/Toolkit/Input/TouchControlListener.h"
#include "src/Toolkit/Input/TouchController.h"

namespace Olvarn {

void RegisterToolkitInputTypes() {
    engine::ComponentTypes::Register<TouchController>();
    engine::ComponentTypes::Register<TouchControlListener>();
}

}  // namespace Olvarn
