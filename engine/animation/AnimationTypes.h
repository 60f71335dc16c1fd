#pragma once
// Registers the animation module's component and settings asset types for data files.

namespace engine {

void RegisterAnimationTypes();

}  // namespace engine
