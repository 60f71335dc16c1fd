// The game's key provider, registered as the program's AdKeys subclass, reading the shipped
// settings file and the data directory's override.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"
#include "src/Kit/Ads/AdKeysXXX.h"
#include "tests/support/TempDirectory.h"

namespace {

class AdKeysXXXTest : public testing::Test {
protected:
    AdKeysXXXTest() {
        RegisterAdKeysXXX();
        engine::StoredSettings::SetDataDirectory(directory.path());
    }
    ~AdKeysXXXTest() override { engine::StoredSettings::SetDataDirectory({}); }

    testing_support::TempDirectory directory;
};

TEST_F(AdKeysXXXTest, InstantiateMakesTheGameSubclassWithTheShippedKeysOfTheGivenForms) {
    engine::LogCapture log;
    const std::unique_ptr<Harlune::AdKeys> keys = Harlune::AdKeys::Instantiate();
    EXPECT_TRUE(log.lines().empty());
    ASSERT_EQ(typeid(*keys), typeid(AdKeysXXX));

    struct Form {
        const char* name;
        std::optional<std::string> value;
        const char* pattern;
    };
    for (const Form& form : {
             Form{"MediationSdkKey", keys->MediationSdkKey(), "[A-Za-z0-9_-]{86}"},
             Form{"MediationInterstitialAdUnitId", keys->MediationInterstitialAdUnitId(), "[0-9a-f]{16}"},
             Form{"MediationRewardedAdUnitId", keys->MediationRewardedAdUnitId(), ""},
             Form{"MediationBannerAdUnitId", keys->MediationBannerAdUnitId(), ""},
             Form{"AttributionAppToken", keys->AttributionAppToken(), "[a-z0-9]{12}"},
             Form{"AttributionEngagementEventToken", keys->AttributionEngagementEventToken(), ""},
             Form{"AttributionLevelStartEventToken", keys->AttributionLevelStartEventToken(), "[a-z0-9]{6}"},
             Form{"AttributionLevelEndEventToken", keys->AttributionLevelEndEventToken(), "[a-z0-9]{6}"},
             Form{"AttributionLevelLoopEventToken", keys->AttributionLevelLoopEventToken(), ""},
             Form{"AttributionSessionStartEventToken", keys->AttributionSessionStartEventToken(), ""},
         }) {
        ASSERT_TRUE(form.value.has_value()) << form.name << ": empty ones are \"\", not none";
        EXPECT_TRUE(std::regex_match(*form.value, std::regex(form.pattern))) << form.name;
    }

    const std::unique_ptr<Harlune::AdKeys> again = Harlune::AdKeys::Instantiate();
    EXPECT_NE(again.get(), keys.get());
    EXPECT_EQ(again->MediationSdkKey(), keys->MediationSdkKey());
    EXPECT_EQ(again->AttributionLevelEndEventToken(), keys->AttributionLevelEndEventToken());
}

TEST_F(AdKeysXXXTest, TheDataDirectoryFileReplacesTheShippedOneAndABrokenOneIsLogged) {
    const auto file = directory.path() / AdKeySettings::kOverrideFileName;
    std::ofstream(file) << R"({"type": "AdKeySettings", "fields": {"AttributionLevelLoopEventToken": "loop01"}})";
    {
        engine::LogCapture log;
        const auto keys = Harlune::AdKeys::Instantiate();
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(keys->AttributionLevelLoopEventToken(), "loop01");
        EXPECT_EQ(keys->MediationSdkKey(), "") << "the override replaces the file as a whole";
    }

    std::ofstream(file) << R"({"type": "AdKeySettings", "fields": {"MediationSdkKey": 12}})";
    engine::LogCapture log;
    const auto keys = Harlune::AdKeys::Instantiate();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.lines()[0].message.find("AdKeys.json"), std::string::npos) << log.lines()[0].message;
    EXPECT_NE(log.lines()[0].message.find("MediationSdkKey"), std::string::npos) << log.lines()[0].message;
    EXPECT_EQ(keys->MediationSdkKey()->size(), 86u) << "the shipped keys are used instead";
}

}  // namespace
