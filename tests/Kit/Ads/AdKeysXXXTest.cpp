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
        // Runs once for every test in the binary. That is harmless, as registering a type again
        // keeps its first place and adds no entry.
        RegisterAdKeysXXX();
        // Set before a test makes any keys, because the override file is looked for in this
        // directory at Instantiate.
        engine::StoredSettings::SetDataDirectory(directory.path());
    }
    // The destructor's body runs before the members are destroyed, so the setting is cleared while
    // the directory object still exists and later tests don't inherit its path.
    ~AdKeysXXXTest() override { engine::StoredSettings::SetDataDirectory({}); }

    testing_support::TempDirectory directory;
};

TEST_F(AdKeysXXXTest, InstantiateMakesTheGameSubclassWithTheShippedKeysOfTheGivenForms) {
    engine::LogCapture log;
    const std::unique_ptr<Harlune::AdKeys> keys = Harlune::AdKeys::Instantiate();
    EXPECT_TRUE(log.lines().empty());
    // Fatal on a mismatch, since the patterns below describe this subclass's values and would mean
    // nothing for another type.
    ASSERT_EQ(typeid(*keys), typeid(AdKeysXXX));

    struct Form {
        const char* name;
        std::optional<std::string> value;
        const char* pattern;
    };
    // regex_match must cover the whole value, so each pattern also fixes the length. An empty
    // pattern matches only the empty string, which is how the table says that a key is present but
    // blank.
    for (const Form& form : {
             Form{"MediationSdkKey", keys->MediationSdkKey(), "[A-Za-z0-9_-]{86}"},
             Form{"MediationInterstitialAdUnitId", keys->MediationInterstitialAdUnitId(),
                  "[0-9a-f]{16}"},
             Form{"MediationRewardedAdUnitId", keys->MediationRewardedAdUnitId(), ""},
             Form{"MediationBannerAdUnitId", keys->MediationBannerAdUnitId(), ""},
             Form{"AttributionAppToken", keys->AttributionAppToken(), "[a-z0-9]{12}"},
             Form{"AttributionEngagementEventToken", keys->AttributionEngagementEventToken(), ""},
             Form{"AttributionLevelStartEventToken", keys->AttributionLevelStartEventToken(),
                  "[a-z0-9]{6}"},
             Form{"AttributionLevelEndEventToken", keys->AttributionLevelEndEventToken(),
                  "[a-z0-9]{6}"},
             Form{"AttributionLevelLoopEventToken", keys->AttributionLevelLoopEventToken(), ""},
             Form{"AttributionSessionStartEventToken", keys->AttributionSessionStartEventToken(),
                  ""},
         }) {
        // Fatal on none, because the next line dereferences the optional. The base class's default
        // would be caught here, so each of the ten methods has to be overridden.
        ASSERT_TRUE(form.value.has_value()) << form.name << ": empty ones are \"\", not none";
        EXPECT_TRUE(std::regex_match(*form.value, std::regex(form.pattern))) << form.name;
    }

    // The first object is still held, so the pointers must differ while the values read for both
    // stay the same.
    const std::unique_ptr<Harlune::AdKeys> again = Harlune::AdKeys::Instantiate();
    EXPECT_NE(again.get(), keys.get());
    EXPECT_EQ(again->MediationSdkKey(), keys->MediationSdkKey());
    EXPECT_EQ(again->AttributionLevelEndEventToken(), keys->AttributionLevelEndEventToken());
}

TEST_F(AdKeysXXXTest, TheDataDirectoryFileReplacesTheShippedOneAndABrokenOneIsLogged) {
    const auto file = directory.path() / AdKeySettings::kOverrideFileName;
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before Instantiate reads it.
    std::ofstream(file)
        << R"({"type": "AdKeySettings", "fields": {"AttributionLevelLoopEventToken": "loop01"}})";
    {
        engine::LogCapture log;
        const auto keys = Harlune::AdKeys::Instantiate();
        EXPECT_TRUE(log.lines().empty());
        // The file is read when the keys are made: this call picks up the text written just above,
        // and the later one picks up its replacement.
        EXPECT_EQ(keys->AttributionLevelLoopEventToken(), "loop01");
        // The override has no MediationSdkKey field, so the value is blank and is not filled in
        // from the shipped file.
        EXPECT_EQ(keys->MediationSdkKey(), "") << "the override replaces the file as a whole";
    }

    // Opening the stream again truncates the earlier text. This is valid JSON, but the field holds
    // a number where a string is expected.
    std::ofstream(file) << R"({"type": "AdKeySettings", "fields": {"MediationSdkKey": 12}})";
    // The capture in the block above has ended, so this one counts just the broken file's line.
    engine::LogCapture log;
    const auto keys = Harlune::AdKeys::Instantiate();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.lines()[0].message.find("AdKeys.json"), std::string::npos)
        << log.lines()[0].message;
    EXPECT_NE(log.lines()[0].message.find("MediationSdkKey"), std::string::npos)
        << log.lines()[0].message;
    // A length of 86 is the form of the shipped key checked in the first test, so it shows the
    // fallback without writing the key here.
    EXPECT_EQ(keys->MediationSdkKey()->size(), 86u) << "the shipped keys are used instead";
}

// One way to break the override file. Each text must contain KEY, because the test looks it up and
// replaces it without checking that it was found.
struct BrokenKeysCase {
    const char* name;
    const char* text;   // "KEY" stands for the key
    const char* place;  // what the log line names instead of the text
};

class AdKeysXXXBroken : public AdKeysXXXTest, public testing::WithParamInterface<BrokenKeysCase> {};

TEST_P(AdKeysXXXBroken, ABrokenKeyFileIsLoggedWithoutAnyOfItsText) {
    // Has the 86-character form of a real key, so the file is rejected for its broken structure
    // and not for an odd-looking value.
    const std::string key =
        "Ab3_-kQ9xZ7mP2vN8rT4wY6uL1oI5eD0cF3gH7jK9sA2dG4hJ6lZ8xC1vB5nM7qW0eR2tY4uI6oP8aS0dF-_gh";
    std::string text = GetParam().text;
    // Replaces the first KEY only. With no KEY in the text, find gives npos and replace throws
    // std::out_of_range.
    text.replace(text.find("KEY"), 3, key);
    std::ofstream(directory.path() / AdKeySettings::kOverrideFileName) << text;
    engine::LogCapture log;
    const auto keys = Harlune::AdKeys::Instantiate();
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string& line = log.lines()[0].message;
    EXPECT_NE(line.find("AdKeys.json"), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().place), std::string::npos) << line;
    // Slides a window of six characters over the key: 86 characters give the offsets 0 to 80, so
    // 81 pieces are looked for. A log line that quotes six or more characters of the key in a row
    // fails, even if it cuts the key short.
    for (std::size_t at = 0; at + 6 <= key.size(); ++at) {
        ASSERT_EQ(line.find(key.substr(at, 6)), std::string::npos)
            << "a piece of the key in: " << line;
    }
    EXPECT_NE(keys->MediationSdkKey(), key) << "the shipped keys are used instead";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdKeysXXXBroken,
    testing::Values(
        BrokenKeysCase{"MissingComma",
                       R"({"type": "AdKeySettings", "fields": {"MediationSdkKey": "KEY" "x": 1}})",
                       "line 1, column"},
        BrokenKeysCase{"CutOffInsideTheKey",
                       "{\"type\": \"AdKeySettings\",\n \"fields\": {\"MediationSdkKey\": \"KEY",
                       "line 2, column"},
        BrokenKeysCase{
            "ControlCharacterInTheKey",
            "{\"type\": \"AdKeySettings\", \"fields\": {\"MediationSdkKey\": \"KEY\n\"}}",
            "line 1, column"},
        BrokenKeysCase{"KeyAsAFieldName", R"({"type": "AdKeySettings", "fields": {"KEY": "x"}})",
                       "a place not named here"},
        BrokenKeysCase{"KeyInAList",
                       R"({"type": "AdKeySettings", "fields": {"MediationSdkKey": ["KEY"]}})",
                       "field MediationSdkKey"}),
    [](const testing::TestParamInfo<BrokenKeysCase>& row) { return std::string(row.param.name); });

}  // namespace
