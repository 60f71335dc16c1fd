#pragma once
// Makes the publisher kit's UI component types known to data files.
namespace Harlune::UI {

void RegisterKitUITypes();

}  // namespace Harlune::UI
