#pragma once
// Makes the capture cursor's component and settings-asset types known to data files.
namespace Cinema {

void RegisterCinemaTypes();

}  // namespace Cinema
