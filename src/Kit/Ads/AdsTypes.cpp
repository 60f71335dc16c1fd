/*
 * Adds the ad kit's components to the engine's type registry; another component that data files
 * should name needs its own line here.
 */
#include "src/Kit/Ads/AdsTypes.h"

#include "engine/core/TypeRegistry.h"
#include "src/Kit/Ads/HiddenCommand.h"
#include "src/Kit/Ads/ScalabilityAdWrapper.h"
#include "src/Kit/Ads/ScalabilityAdWrapperLauncher.h"

namespace Harlune {

void RegisterAdsTypes() {
    engine::ComponentTypes::Register<HiddenCommand>();
    engine::ComponentTypes::Register<ScalabilityAdWrapper>();
    engine::ComponentTypes::Register<HyperCasual::ScalabilityAdWrapperLauncher>();
}

}  // namespace Harlune
