// The wrapper's steady frame (banner check, engagement timer, corner gesture, the ad network's
// step, the unlock watching pointers) allocates nothing.
#include <gtest/gtest.h>

#include "engine/assets/StoredSettings.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "sdk/mediation/MediationSdk.h"
#include "src/Kit/Ads/AdKeysXXX.h"
#include "src/Kit/Ads/HiddenCommand.h"
#include "src/Kit/Ads/ScalabilityAdWrapper.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDirectory.h"

namespace Harlune {
namespace {

TEST(AdWrapperAllocations, SteadyFramesAllocateNothing) {
    RegisterAdKeysXXX();
    testing_support::TempDirectory directory;
    engine::StoredSettings::SetDataDirectory(directory.path());
    {
        engine::World world;
        auto* script =
            static_cast<engine::ScriptedInputSource*>(world.System<engine::InputSystem>().SetSource(
                std::make_unique<engine::ScriptedInputSource>()));
        engine::SceneObject& object = world.CreateObject("ScalabilityAdWrapper");
        object.SetActive(false);
        auto& wrapper = object.AddComponent<ScalabilityAdWrapper>();
        auto& command = object.AddComponent<HiddenCommand>();
        command.SetPassword("7931");
        wrapper.SetHiddenCommand(&command);
        wrapper.SetShowInterstitial(true);
        object.SetActive(true);
        // A finger held down keeps the unlock and the gesture busy on every pass.
        script->Press(0, {270, 480});
        for (int i = 0; i < 300; ++i) world.RunFrame(1.f / 60.f);
        ASSERT_TRUE(wrapper.mediationSdkInitComplete());
        ASSERT_EQ(world.System<sdk::mediation::MediationSdk>().interstitialUnits().size(), 1u);

        const testing_support::AllocationScope scope;
        for (int i = 0; i < 600; ++i) world.RunFrame(1.f / 60.f);
        EXPECT_EQ(scope.count(), 0u);
    }
    engine::StoredSettings::SetDataDirectory({});
}

}  // namespace
}  // namespace Harlune
