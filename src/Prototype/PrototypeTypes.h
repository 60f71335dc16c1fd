#pragma once
// Makes the level-flow framework's component types known to data files.
namespace Olvarn::Prototype {

void RegisterPrototypeTypes();

}  // namespace Olvarn::Prototype
