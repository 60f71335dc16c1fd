#pragma once
// Registers the animation module's component types for data files.

namespace engine {

void RegisterAnimationTypes();

}  // namespace engine
