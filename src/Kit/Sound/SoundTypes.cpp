/*
 * Registers SoundManager with the engine's component registry.
 */
#include "src/Kit/Sound/SoundTypes.h"

#include "engine/core/TypeRegistry.h"
#include "src/Kit/Sound/SoundManager.h"

namespace Harlune {

void RegisterSoundTypes() {
    engine::ComponentTypes::Register<SoundManager>();
}

}  // namespace Harlune
