// AdKeys in a program that registers subclasses: the first registered one wins.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "src/Kit/Ads/AdKeys.h"

namespace Harlune {
namespace {

class FirstKeys : public AdKeys {
public:
    std::optional<std::string> MediationSdkKey() const override { return "first-key"; }
    // Overridden with an empty string so that the test can tell an empty identifier from one that
    // is not overridden at all.
    std::optional<std::string> MediationRewardedAdUnitId() const override { return ""; }
};
// Derives indirectly; registered later, so never chosen.
class SecondKeys final : public FirstKeys {
public:
    std::optional<std::string> MediationSdkKey() const override { return "second-key"; }
};

TEST(AdKeysWithSubclasses, TheFirstRegisteredSubclassIsMadeAfreshOnEveryCall) {
    // The order of these calls is what is tested. Registration lasts beyond this test, so another
    // test in the same binary would find FirstKeys already in first place.
    AdKeys::RegisterDerivative<FirstKeys>();
    AdKeys::RegisterDerivative<SecondKeys>();
    AdKeys::RegisterDerivative<FirstKeys>();  // again: keeps its first place

    engine::LogCapture log;
    const std::unique_ptr<AdKeys> a = AdKeys::Instantiate();
    const std::unique_ptr<AdKeys> b = AdKeys::Instantiate();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(typeid(*a), typeid(FirstKeys));
    // Both objects are alive here, so different addresses prove two separate instances.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->MediationSdkKey(), b->MediationSdkKey());
    EXPECT_EQ(a->MediationSdkKey(), "first-key");
    EXPECT_EQ(a->MediationRewardedAdUnitId(), std::optional<std::string>(""))
        << "an empty identifier stays empty, not none";
    EXPECT_EQ(a->MediationBannerAdUnitId(), std::nullopt) << "not overridden: none";
    // Three calls leave two entries, because the repeated FirstKeys adds none.
    EXPECT_EQ(DerivedTypes<AdKeys>::entries().size(), 2u);
}

}  // namespace
}  // namespace Harlune
