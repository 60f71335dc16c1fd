#pragma once

namespace Olvarn {

// Registers the visuals' component types for data files (once per program).
void RegisterVisualsTypes();

}  // namespace Olvarn
