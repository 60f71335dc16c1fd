// AdKeys in a program that registers no subclass.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "src/Kit/Ads/AdKeys.h"

namespace Harlune {
namespace {

// The list of registered subclasses is shared by the whole program, so this case holds only while
// nothing in the same binary registers one.
TEST(AdKeysWithoutSubclass, LogsTheMissingSubclassAndReturnsKeysThatAreAllNone) {
    engine::LogCapture log;
    const std::unique_ptr<AdKeys> keys = AdKeys::Instantiate();
    // Fatal on null, because the lines below dereference the pointer. A missing subclass still
    // gives an object, of the base class itself.
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(typeid(*keys), typeid(AdKeys));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(log.lines()[0].message, "AdKeys の派生クラスが見当たりません。");
    for (const auto& value :
         {keys->MediationSdkKey(), keys->MediationInterstitialAdUnitId(),
          keys->MediationRewardedAdUnitId(), keys->MediationBannerAdUnitId(),
          keys->AttributionAppToken(), keys->AttributionEngagementEventToken(),
          keys->AttributionLevelStartEventToken(), keys->AttributionLevelEndEventToken(),
          keys->AttributionLevelLoopEventToken(), keys->AttributionSessionStartEventToken()}) {
        EXPECT_FALSE(value.has_value());
    }

    (void)AdKeys::Instantiate();
    // The capture is still the one opened at the top, so the first call's line counts too: 1 + 1 =
    // 2.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "の派生クラスが見当たりません。"), 2)
        << "once per call";
}

}  // namespace
}  // namespace Harlune
