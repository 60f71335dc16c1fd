#pragma once

namespace Showcase {

// Registers the showcase scene's component types for data files (once per program).
void RegisterShowcaseTypes();

}  // namespace Showcase
