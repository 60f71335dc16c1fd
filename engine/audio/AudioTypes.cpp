/*
 * Adds the source and listener components to the ComponentTypes registry that data files draw on.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterAudioTypes() {
    ComponentTypes::Register<AudioSource>();
    ComponentTypes::Register<AudioListener>();
}

}  // namespace engine
