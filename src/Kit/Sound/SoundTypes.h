#pragma once
// Registers the sound kit's component types for data files.

namespace Harlune {

void RegisterSoundTypes();

}  // namespace Harlune
