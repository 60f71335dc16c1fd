#pragma once

namespace Olvarn {

// Registers the toolkit core's settings asset types (the bundles) with the engine, so data files
// can name them. Call once at start-up; calling again changes nothing.
void RegisterToolkitCoreTypes();

}  // namespace Olvarn
