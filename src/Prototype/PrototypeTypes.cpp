/*
 * Registers Manager with the engine's component types, the single type added here.
 */
#include "src/Prototype/PrototypeTypes.h"

#include "engine/core/TypeRegistry.h"
#include "src/Prototype/Manager.h"

namespace Olvarn::Prototype {

void RegisterPrototypeTypes() {
    engine::ComponentTypes::Register<Manager>();
}

}  // namespace Olvarn::Prototype
