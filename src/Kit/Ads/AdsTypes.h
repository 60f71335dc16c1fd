#pragma once
// Registers the ad kit's component types by name, for data files. Call once at start-up.
namespace Harlune {

void RegisterAdsTypes();

}  // namespace Harlune
