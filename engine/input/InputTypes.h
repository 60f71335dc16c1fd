#pragma once
// Registers the input module's component types for data files.
namespace engine {

void RegisterInputTypes();

}  // namespace engine
