/*
 * Makes this object's transform the audio system's listener when enabled; when disabled, clears it
 * only if it is still the one set.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"

namespace engine {

void AudioListener::OnEnabled() {
    world().System<AudioSystem>().SetListener(&transform());
}

void AudioListener::OnDisabled() {
    AudioSystem* system = world().FindSystem<AudioSystem>();
    if (system && system->listener() == &transform()) system->SetListener(nullptr);
}

}  // namespace engine
