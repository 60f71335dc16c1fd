/*
 * Plays haptics through a world's library and checks what was recorded, logged and shown on
 * screen, then checks how the rumble settings are loaded from files. A play request reaches the
 * library either through the static call, which looks up the current world, or directly on the
 * world's system; both end in the same call list and play counter. The settings tests share a
 * fixture that points the process-wide data directory at a temporary directory, where an override
 * file can be written before loading.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/ImmediateGui.h"
#include "sdk/haptics/HapticsLibrary.h"
#include "tests/support/TempDirectory.h"

namespace {

using sdk::haptics::HapticsLibrary;
using sdk::haptics::HapticsSettings;
using sdk::haptics::HapticType;
using sdk::haptics::PlayRequest;

TEST(HapticsLibrary, RecordsEveryCallWithItsFrameAndTimeAndLogsItAtDebugLevel) {
    engine::World world;
    // One frame of 0.25 s runs first, so the expected frame 1 and time 0.25 cannot be mistaken for
    // zero-initialised fields. 0.25 is exact in binary, which lets the float step be compared as a
    // double.
    world.RunFrame(0.25f);
    // Capturing starts after the frame, so the check for a single line counts just what the play
    // logs.
    engine::LogCapture log;
    HapticsLibrary::Play({.type = HapticType::Warning, .controllerIndex = 2});
    auto& library = world.System<HapticsLibrary>();
    ASSERT_EQ(library.calls().size(), 1u);
    EXPECT_EQ(library.calls()[0].type, HapticType::Warning);
    EXPECT_EQ(library.calls()[0].controllerIndex, 2);
    EXPECT_EQ(library.calls()[0].frame, 1);
    EXPECT_DOUBLE_EQ(library.calls()[0].time, 0.25);
    EXPECT_EQ(log.Count(engine::LogLevel::Debug, "haptics: Warning"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(world.System<engine::ImmediateGui>().screenCount(), 1u) << "the window's marker";
}

TEST(HapticsLibrary, ARunWhoseFramesNobodyLooksAtShowsNoMarker) {
    engine::World world;
    world.System<engine::RenderSystem>().SetBackend(
        std::make_unique<engine::NullRenderBackend>(engine::NullRenderBackend::Frames::Unread));
    HapticsLibrary::Play({.type = HapticType::Success});
    EXPECT_EQ(world.System<HapticsLibrary>().calls().size(), 1u);
    EXPECT_EQ(world.System<engine::ImmediateGui>().screenCount(), 0u);
}

TEST(HapticsLibrary, AnUnknownTypeIsRecordedButPlaysNothing) {
    engine::World world;
    auto& library = world.System<HapticsLibrary>();
    // The cast makes a value outside the 0 to 6 range that the next test cycles through. The call
    // still counts, but no marker window appears.
    library.PlayNow({.type = static_cast<HapticType>(9)});
    EXPECT_EQ(library.playCount(), 1);
    EXPECT_EQ(world.System<engine::ImmediateGui>().screenCount(), 0u);
}

TEST(HapticsLibrary, KeepsTheLatestCallsAndCountsThemAll) {
    engine::World world;
    auto& library = world.System<HapticsLibrary>();
    // Ten calls more than the list holds: its size stops at the limit while the play counter goes
    // on. The last index is the limit plus 9, which gives the type expected at the back.
    for (std::size_t i = 0; i < HapticsLibrary::kKeptCalls + 10; ++i) {
        library.PlayNow({.type = static_cast<HapticType>(i % 7)});
    }
    EXPECT_EQ(library.calls().size(), HapticsLibrary::kKeptCalls);
    EXPECT_EQ(library.playCount(), static_cast<std::int64_t>(HapticsLibrary::kKeptCalls + 10));
    EXPECT_EQ(library.calls().back().type,
              static_cast<HapticType>((HapticsLibrary::kKeptCalls + 9) % 7));
}

TEST(HapticsLibrary, WithoutACurrentWorldPlayDoesNothing) {
    // A world left current by another test would make the next check meaningless, so this stops
    // the test first.
    ASSERT_EQ(engine::World::CurrentOrNull(), nullptr);
    EXPECT_NO_THROW(HapticsLibrary::Play({.type = HapticType::Success}));
}

class HapticsSettingsFile : public testing::Test {
protected:
    // Members are built before this body runs, so the directory already has a path. The destructor
    // body likewise runs before the directory is removed, so the setting never outlives it.
    HapticsSettingsFile() { engine::StoredSettings::SetDataDirectory(directory.path()); }
    ~HapticsSettingsFile() override { engine::StoredSettings::SetDataDirectory({}); }
    void WriteOverride(const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the next load.
        std::ofstream(directory.path() / sdk::haptics::HapticsSettingsAsset::kOverrideFileName)
            << text;
    }
    testing_support::TempDirectory directory;
};

TEST_F(HapticsSettingsFile, RumbleIsOffInTheShippedFileAndTheDataDirectoryCanTurnItOn) {
    engine::LogCapture log;
    EXPECT_FALSE(sdk::haptics::LoadHapticsSettings().controllerRumble);
    WriteOverride(R"({"type": "HapticsSettings", "fields": {"controllerRumble": true}})");
    EXPECT_TRUE(sdk::haptics::LoadHapticsSettings().controllerRumble);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(HapticsSettingsFile, ABrokenOrForeignOverrideIsLoggedNamingTheFileAndTheDefaultsAreUsed) {
    // In order: a wrong value type, an unknown field, another asset's type, and text that is not
    // JSON.
    for (const char* text : {R"({"type": "HapticsSettings", "fields": {"controllerRumble": 3}})",
                             R"({"type": "HapticsSettings", "fields": {"rumble": true}})",
                             R"({"type": "LocalAdNetworkSettings", "fields": {}})", "{not json"}) {
        WriteOverride(text);
        // A fresh capture on each pass keeps the expected count at one line per text.
        engine::LogCapture log;
        const HapticsSettings read = sdk::haptics::LoadHapticsSettings();
        EXPECT_FALSE(read.controllerRumble) << text;
        ASSERT_EQ(log.lines().size(), 1u) << text;
        EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error) << text;
        EXPECT_NE(log.lines()[0].message.find("Haptics.json"), std::string::npos)
            << log.lines()[0].message;
    }
}

TEST(HapticsLibrary, RumbleWithoutAControllerWarnsOnceAndStillRecords) {
    engine::World world;
    auto& library = world.System<HapticsLibrary>();
    HapticsSettings settings;
    settings.controllerRumble = true;
    library.Configure(settings);
    engine::LogCapture log;
    library.PlayNow({.type = HapticType::HeavyImpact});
    // The second play separates a warning given once from one given per call: two plays counted,
    // one warning.
    library.PlayNow({.type = HapticType::LightImpact});
    EXPECT_EQ(library.playCount(), 2);
    EXPECT_EQ(library.rumbleCount(), 0) << "no controller is attached here";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
}

}  // namespace
