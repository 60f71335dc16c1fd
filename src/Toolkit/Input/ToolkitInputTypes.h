#pragma once
// Registers the toolkit input components for data files.
namespace Olvarn {

void RegisterToolkitInputTypes();

}  // namespace Olvarn
