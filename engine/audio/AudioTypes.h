#pragma once
// Registers the audio module's component types for data files.

namespace engine {

void RegisterAudioTypes();

}  // namespace engine
