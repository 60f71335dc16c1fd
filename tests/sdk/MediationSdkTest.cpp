/*
 * Steps the mediation SDK through simulated frames and checks its load states, callbacks, screens,
 * event history and settings files. The base fixture gives the network fixed latencies and full
 * fill and subscribes callbacks that write into one shared record; tests then ask for loads and
 * shows, run frames and read that record. Revenue and display-failure callbacks come on a later
 * frame, never inside the call, so a frame has to run before their result is checked. The screen
 * tests add scripted touches to the same fixture, and the failure table varies its settings and
 * setup. The data directory is process-wide, so fixtures set it and put it back.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/StoredSettings.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/ui/ImmediateGui.h"
#include "sdk/mediation/MediationSdk.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDirectory.h"

namespace sdk::mediation {
namespace {

// Ends in WXYZ, the four characters that the masked form of the key is expected to keep.
constexpr const char* kKey =
    "K3y-0f_The-Game-abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_-xyzWXYZ";
constexpr const char* kUnit = "0123456789abcdef";
// Step of each fixture frame. The configured delays are multiples of it, so the tests can stop
// just before and just after a deadline.
constexpr float kFrame = 0.1f;

// Copies the entries, oldest first, into owned strings. They can be compared as a whole and remain
// usable after the world that held the history is gone.
std::vector<std::string> Lines(const EventHistory& events) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < events.size(); ++i) lines.emplace_back(events[i]);
    return lines;
}

// Filled by the callbacks the fixture subscribes; tests read the sizes to see how often each one
// came.
struct Calls {
    int initialized = 0;
    std::vector<AdInfo> revenue;
    std::vector<AdInfo> bannerRevenue;
    std::vector<AdInfo> hidden;
    std::vector<ErrorInfo> failed;
};

// A network with fixed latencies and full fill, stepped by the world's frames.
class MediationSdkTest : public testing::Test {
protected:
    // The comma expression sets the data directory before the SDK system is first requested,
    // because its settings are read when it is created. This relies on the directory and the world
    // being declared before the reference.
    MediationSdkTest()
        : sdk((engine::StoredSettings::SetDataDirectory(directory.path()),
               world.System<MediationSdk>())) {
        NetworkSettings settings;
        // Initialising takes 1.0 s and loading 0.5 s, so a load requested at the start is ready
        // after 1.5 s.
        settings.initializeSeconds = 1.0f;
        settings.loadSecondsMin = settings.loadSecondsMax = 0.5f;
        settings.fillRate = 1.0f;
        settings.headlessCloseSeconds = 2.0f;
        settings.countdownSeconds = 3.0f;
        settings.interstitialCpm = 8.0f;
        settings.bannerCpm = 0.5f;
        settings.bannerRefreshSeconds = 10.0f;
        sdk.Configure(settings);
        // The callbacks capture the fixture itself, which owns both the world and the record they
        // write to.
        sdk.SubscribeInitialized([this] { ++calls.initialized; });
        sdk.SubscribeInterstitialRevenuePaid(
            [this](const std::string&, const AdInfo& info) { calls.revenue.push_back(info); });
        sdk.SubscribeBannerRevenuePaid([this](const std::string&, const AdInfo& info) {
            calls.bannerRevenue.push_back(info);
        });
        sdk.SubscribeInterstitialHidden(
            [this](const std::string&, const AdInfo& info) { calls.hidden.push_back(info); });
        sdk.SubscribeInterstitialDisplayFailed(
            [this](const std::string&, const ErrorInfo& error, const AdInfo&) {
                calls.failed.push_back(error);
            });
    }

    void Run(float seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame count: 0.9 s gives 9 frames even
        // when the float division lands slightly below 9.
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i)
            world.RunFrame(kFrame);
    }
    // Leaves one interstitial ready to show: 1.0 s to initialise plus 0.5 s to load, with one
    // frame of 0.1 s to spare.
    void StartReady() {
        sdk.SetSdkKey(kKey);
        sdk.Initialize();
        sdk.LoadInterstitial(kUnit);
        Run(1.6f);
        ASSERT_TRUE(sdk.IsInterstitialReady(kUnit));
    }

    ~MediationSdkTest() override { engine::StoredSettings::SetDataDirectory({}); }

    testing_support::TempDirectory directory;
    engine::World world;
    MediationSdk& sdk;
    Calls calls;
};

TEST_F(MediationSdkTest, InitialisesAsynchronouslyAfterTheConfiguredDelay) {
    sdk.SetSdkKey(kKey);
    sdk.Initialize();
    EXPECT_EQ(sdk.state(), SdkState::Initializing);
    // Nine frames end one short of the 1.0 s delay; the single frame after the checks completes
    // it.
    Run(0.9f);
    EXPECT_FALSE(sdk.isInitialized());
    EXPECT_EQ(calls.initialized, 0);
    Run(0.1f);
    EXPECT_TRUE(sdk.isInitialized());
    EXPECT_EQ(calls.initialized, 1);
    Run(2.0f);
    EXPECT_EQ(calls.initialized, 1) << "the initialised callback comes once";
}

TEST_F(MediationSdkTest, InitialiseWithoutAKeyOrTwiceWarnsAndChangesNothing) {
    engine::LogCapture log;
    sdk.Initialize();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no SDK key"));
    // Twice the initialising delay, so a refused start that had still begun a timer would show up
    // here.
    Run(2.0f);
    EXPECT_EQ(sdk.state(), SdkState::NotInitialized);
    EXPECT_EQ(calls.initialized, 0);

    sdk.SetSdkKey(kKey);
    sdk.Initialize();
    sdk.Initialize();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "already initialising"));
    Run(1.0f);
    EXPECT_EQ(calls.initialized, 1);
}

TEST_F(MediationSdkTest, LoadRequestedBeforeInitialisationWaitsForIt) {
    sdk.SetSdkKey(kKey);
    sdk.Initialize();
    sdk.LoadInterstitial(kUnit);
    // The request is kept while the SDK initialises. Its own 0.5 s starts once initialising is
    // done at 1.0 s, so the ad is ready at 1.5 s in total.
    EXPECT_EQ(sdk.interstitialUnits().at(kUnit).state, AdLoadState::WaitingForSdk);
    Run(1.0f);
    EXPECT_EQ(sdk.interstitialUnits().at(kUnit).state, AdLoadState::Loading);
    EXPECT_FALSE(sdk.IsInterstitialReady(kUnit));
    Run(0.5f);
    EXPECT_TRUE(sdk.IsInterstitialReady(kUnit));
}

TEST_F(MediationSdkTest, ShownInterstitialPaysRevenueAndEndsInOneHiddenCallback) {
    StartReady();
    sdk.ShowInterstitial(kUnit, "level_end");
    EXPECT_TRUE(sdk.isShowingInterstitial());
    EXPECT_FALSE(sdk.IsInterstitialReady(kUnit)) << "a shown ad is spent";
    EXPECT_TRUE(calls.revenue.empty()) << "callbacks never run inside the call";
    // One frame is enough to deliver the callbacks queued by the show.
    world.RunFrame(kFrame);
    ASSERT_EQ(calls.revenue.size(), 1u);
    EXPECT_EQ(calls.revenue[0].adUnitId, kUnit);
    EXPECT_EQ(calls.revenue[0].format, "interstitial");
    EXPECT_EQ(calls.revenue[0].networkName, "Local Test Network");
    EXPECT_EQ(calls.revenue[0].placement, "level_end");
    // The rate is per thousand impressions: 8.0 / 1000 = 0.008 for one.
    EXPECT_DOUBLE_EQ(calls.revenue[0].revenue, 0.008);

    // Nothing draws it here, so it closes itself after headlessCloseSeconds.
    Run(1.7f);
    EXPECT_TRUE(sdk.isShowingInterstitial());
    // The ad has been up for 0.1 + 1.7 = 1.8 s of its 2.0 s; three more frames bring it to 2.1 s.
    Run(0.3f);
    EXPECT_FALSE(sdk.isShowingInterstitial());
    ASSERT_EQ(calls.hidden.size(), 1u);
    EXPECT_EQ(calls.hidden[0].adUnitId, kUnit);
    // Runs long past the close to catch a second hidden callback.
    Run(5.0f);
    EXPECT_EQ(calls.hidden.size(), 1u);
    EXPECT_TRUE(calls.failed.empty());
}

TEST_F(MediationSdkTest, CloseButtonWorksOnlyAfterTheCountdownAndASecondShowFails) {
    // Configure takes the whole struct, so the tests copy the current settings and change single
    // fields to keep the fixture's other values.
    NetworkSettings settings = sdk.settings();
    // Far beyond the test's length, so the ad can go away just through the close call.
    settings.headlessCloseSeconds = 100.0f;
    sdk.Configure(settings);
    StartReady();
    sdk.ShowInterstitial(kUnit);
    // 2.0 s of the 3.0 s countdown, so closing is still refused.
    Run(2.0f);
    EXPECT_GT(sdk.closeCountdown(), 0.0f);
    EXPECT_FALSE(sdk.CloseInterstitial()) << "the countdown still runs";

    // The same unit can load its next ad while the first one is on screen, which the second show
    // needs to be refused for the right reason.
    sdk.LoadInterstitial(kUnit);
    Run(0.5f);
    ASSERT_TRUE(sdk.IsInterstitialReady(kUnit));
    sdk.ShowInterstitial(kUnit);  // while the first is still up
    world.RunFrame(kFrame);
    ASSERT_EQ(calls.failed.size(), 1u);
    EXPECT_EQ(calls.failed[0].code, static_cast<int>(DisplayError::AlreadyShowing));
    EXPECT_TRUE(sdk.IsInterstitialReady(kUnit)) << "a refused show leaves the ready ad";

    // Shown for 2.0 + 0.5 + 0.1 s so far; this brings it to 3.1 s, past the countdown of 3.0 s.
    Run(0.5f);
    EXPECT_FLOAT_EQ(sdk.closeCountdown(), 0.0f);
    EXPECT_TRUE(sdk.CloseInterstitial());
    world.RunFrame(kFrame);
    EXPECT_EQ(calls.hidden.size(), 1u);
    EXPECT_FALSE(sdk.isShowingInterstitial());
}

// The screens, drawn headless by the immediate-mode library and pressed with scripted touches.
class MediationScreens : public MediationSdkTest {
protected:
    MediationScreens() {
        // Goes back to the default screen, so sizes or insets set elsewhere do not move the
        // button.
        engine::Screen::Reset();
        // The input system takes ownership of the source; the raw pointer is kept for queueing
        // touches and is valid as long as that source stays installed.
        script =
            static_cast<engine::ScriptedInputSource*>(world.System<engine::InputSystem>().SetSource(
                std::make_unique<engine::ScriptedInputSource>()));
        NetworkSettings settings = sdk.settings();
        settings.headlessCloseSeconds = 100.0f;
        sdk.Configure(settings);
    }
    // Taps where the SDK says its close button is, whether or not one is drawn, then runs four
    // frames so the scripted touch is played out. The interstitial and the debugger are both
    // closed through this area.
    void TapCloseButton() {
        const engine::Vec2 screen{engine::Screen::width(), engine::Screen::height()};
        script->Tap(0, MediationSdk::CloseButtonArea(screen).center()).Wait(1);
        Run(0.4f);
    }
    engine::ScriptedInputSource* script = nullptr;
};

TEST_F(MediationScreens, InterstitialClosesFromItsButtonOnceTheCountdownIsOver) {
    engine::LogCapture log;
    StartReady();
    sdk.ShowInterstitial(kUnit);
    // The first tap plays out between 1.0 and 1.4 s, within the 3.0 s countdown. The next run
    // reaches 3.4 s, so the second tap finds the button.
    Run(1.0f);
    TapCloseButton();
    EXPECT_TRUE(sdk.isShowingInterstitial()) << "no button during the countdown";
    Run(2.0f);
    TapCloseButton();
    EXPECT_FALSE(sdk.isShowingInterstitial());
    EXPECT_EQ(calls.hidden.size(), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Exception), 0);
}

TEST_F(MediationScreens, DebuggerListsTheStateAndClosesFromItsButton) {
    engine::LogCapture log;
    StartReady();
    // Gives the debugger a banner to list besides the interstitial unit.
    sdk.CreateBanner("banner-unit-0001", BannerPosition::BottomCenter);
    sdk.ShowBanner("banner-unit-0001");
    sdk.ShowMediationDebugger();
    Run(0.5f);
    EXPECT_TRUE(sdk.isDebuggerOpen());
    TapCloseButton();
    EXPECT_FALSE(sdk.isDebuggerOpen());
    EXPECT_EQ(log.Count(engine::LogLevel::Exception), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(MediationScreens, WithoutADisplayOnlyWhatCanBePressedOrKeepsThePointerNeedsAGuiFrame) {
    StartReady();
    sdk.CreateBanner("banner-unit-0001", BannerPosition::BottomCenter);
    sdk.ShowBanner("banner-unit-0001");
    const engine::Vec2 screen{engine::Screen::width(), engine::Screen::height()};
    const engine::Vec2 onBanner =
        MediationSdk::BannerArea(screen, BannerPosition::BottomCenter).center();
    auto& gui = world.System<engine::ImmediateGui>();
    Run(0.3f);
    // A shown banner has nothing to press, so without a display its window is left out and the
    // pointer stays free.
    EXPECT_FALSE(gui.HoldsPointerAt(onBanner)) << "nobody sees it: no frame, no window";

    // Now the banner matters for input even unseen, so its window has to exist. Switching back
    // must remove it again.
    gui.SetTakesPointerFromGame(true);
    Run(0.3f);
    EXPECT_TRUE(gui.HoldsPointerAt(onBanner)) << "its window keeps the pointer from the game";
    gui.SetTakesPointerFromGame(false);
    Run(0.3f);
    EXPECT_FALSE(gui.HoldsPointerAt(onBanner));

    sdk.ShowInterstitial(kUnit);
    // 0.3 s is inside the 3.0 s countdown; the next run ends at 3.3 s, when the button exists and
    // the ad's window holds the pointer even at the screen's centre.
    Run(0.3f);
    EXPECT_FALSE(gui.HoldsPointerAt(screen * 0.5f)) << "no close button yet: nothing to press";
    Run(3.0f);
    EXPECT_TRUE(gui.HoldsPointerAt(screen * 0.5f)) << "drawn once its close button is there";
    TapCloseButton();
    EXPECT_FALSE(sdk.isShowingInterstitial());
}

// One row of the failure table: which setup steps run, how often display fails, and the error
// expected. The name becomes part of the test name, so it must be unique and free of spaces.
struct FailureCase {
    const char* name;
    bool initialise;
    bool load;
    float displayFailureRate;
    DisplayError expected;
    // Lets the test framework print the row's name instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
        return out << c.name;
    }
};

class MediationSdkFailure : public MediationSdkTest,
                            public testing::WithParamInterface<FailureCase> {};

TEST_P(MediationSdkFailure, ShowEndsInExactlyOneDisplayFailedCallback) {
    const FailureCase& c = GetParam();
    NetworkSettings settings = sdk.settings();
    settings.displayFailureRate = c.displayFailureRate;
    sdk.Configure(settings);
    if (c.initialise) {
        sdk.SetSdkKey(kKey);
        sdk.Initialize();
    }
    if (c.load) sdk.LoadInterstitial(kUnit);
    // Longer than the 1.5 s that initialising and loading need together, so a row that does both
    // has its ad ready.
    Run(2.0f);
    sdk.ShowInterstitial(kUnit);
    EXPECT_TRUE(calls.failed.empty()) << "callbacks never run inside the call";
    // Also outlasts the 2.0 s headless close, so a hidden callback sent by mistake would be seen
    // below.
    Run(5.0f);
    ASSERT_EQ(calls.failed.size(), 1u);
    EXPECT_EQ(calls.failed[0].code, static_cast<int>(c.expected));
    EXPECT_FALSE(calls.failed[0].message.empty());
    EXPECT_TRUE(calls.hidden.empty());
    EXPECT_TRUE(calls.revenue.empty());
    EXPECT_FALSE(sdk.isShowingInterstitial());
}

// Each row breaks one condition: loading without initialising, initialising without loading, and a
// ready ad whose display fails at rate 1.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediationSdkFailure,
    testing::Values(FailureCase{"NotInitialised", false, true, 0.0f, DisplayError::NotInitialized},
                    FailureCase{"NothingLoaded", true, false, 0.0f, DisplayError::NotReady},
                    FailureCase{"NetworkFailure", true, true, 1.0f, DisplayError::NetworkFailure}),
    [](const testing::TestParamInfo<FailureCase>& row) { return row.param.name; });

TEST_F(MediationSdkTest, NoFillIsRetriedInTheBackground) {
    NetworkSettings settings = sdk.settings();
    settings.fillRate = 0.0f;
    settings.noFillRetrySeconds = 3.0f;
    sdk.Configure(settings);
    sdk.SetSdkKey(kKey);
    sdk.Initialize();
    sdk.LoadInterstitial(kUnit);
    // 1.0 s to initialise and 0.5 s to load: the first load has just ended without a fill, and the
    // unit waits to retry.
    Run(1.5f);
    EXPECT_EQ(sdk.interstitialUnits().at(kUnit).state, AdLoadState::RetryWait);
    EXPECT_EQ(sdk.interstitialUnits().at(kUnit).loads, 1);

    // Fill is restored during the wait, with no new load call. The retry starts by itself after
    // 3.0 s and is ready 0.5 s later, as load number two.
    settings.fillRate = 1.0f;
    sdk.Configure(settings);
    Run(3.0f);
    EXPECT_EQ(sdk.interstitialUnits().at(kUnit).state, AdLoadState::Loading);
    Run(0.5f);
    EXPECT_TRUE(sdk.IsInterstitialReady(kUnit));
    EXPECT_EQ(sdk.interstitialUnits().at(kUnit).loads, 2);
}

TEST(MediationEventHistory, KeepsTheLastEventsOldestFirstAcrossCapacityChanges) {
    EventHistory events;
    events.SetCapacity(3);
    // Four events into room for three, so the oldest, a, is dropped. The pieces passed to one call
    // are joined into one text after the time.
    for (const char* name : {"a", "b", "c", "d"}) events.Add(1.5, {"event ", name});
    EXPECT_EQ(Lines(events),
              (std::vector<std::string>{"     1.50 s  event b", "     1.50 s  event c",
                                        "     1.50 s  event d"}));
    // Shrinking drops from the old end: b goes, c and d stay.
    events.SetCapacity(2);
    EXPECT_EQ(Lines(events),
              (std::vector<std::string>{"     1.50 s  event c", "     1.50 s  event d"}));
    // Growing keeps what is there and leaves room, so e is added without dropping c.
    events.SetCapacity(4);
    events.Add(2, {"e"});
    EXPECT_EQ(Lines(events), (std::vector<std::string>{"     1.50 s  event c",
                                                       "     1.50 s  event d", "     2.00 s  e"}));
    // The capacity is 4 but three entries are stored, so index 3 is out of range: the limit is the
    // size.
    EXPECT_THROW((void)events[3], engine::IndexOutOfRangeError);
}

// A network that never fills retries every few frames, each retry logged: the log allocates
// nothing once its ring is full, so a game's steady frames stay free of allocations.
TEST_F(MediationSdkTest, LoggingRetriesInSteadyPlayAllocatesNothing) {
    NetworkSettings settings = sdk.settings();
    settings.fillRate = 0.0f;
    // A cycle is 0.5 s of loading plus 0.2 s of waiting, about 0.7 s, so five seconds hold about
    // seven retries.
    settings.noFillRetrySeconds = 0.2f;
    settings.eventHistory = 8;
    sdk.Configure(settings);
    sdk.SetSdkKey(kKey);
    sdk.Initialize();
    sdk.LoadInterstitial(kUnit);
    // Warm-up: initialises and fills the ring of eight, so whatever is allocated once is allocated
    // before counting starts.
    Run(5.0f);
    ASSERT_EQ(sdk.recentEvents().size(), 8u);
    const int loadsBefore = sdk.interstitialUnits().at(kUnit).loads;
    // Opened after the lookups above, and its count is read before those below, so it covers just
    // the frames in between.
    const testing_support::AllocationScope allocations;
    Run(5.0f);
    EXPECT_EQ(allocations.count(), 0u);
    // Shows that retries really ran while counting; without them, zero allocations would prove
    // nothing.
    EXPECT_GT(sdk.interstitialUnits().at(kUnit).loads, loadsBefore + 3);
    // Index 7 is the newest of the eight entries.
    EXPECT_NE(std::string(sdk.recentEvents()[7]).find("no fill"), std::string::npos);
}

// The same seed gives the same latencies and fills; another seed gives others.
TEST(MediationSdkSeed, SameSeedSameNetwork) {
    // Each run builds its own world, so nothing but the seed differs between runs. It returns the
    // event texts as copies, since the world ends with the call.
    auto run = [](std::int32_t seed) {
        engine::World world;
        MediationSdk& sdk = world.System<MediationSdk>();
        NetworkSettings settings;
        settings.seed = seed;
        // At one half, the random draws decide between fill and retry; at 0 or 1 the seed would
        // not affect fills.
        settings.fillRate = 0.5f;
        settings.noFillRetrySeconds = 1.0f;
        settings.headlessCloseSeconds = 0.0f;
        sdk.Configure(settings);
        // Requests the next ad as soon as one is hidden, so the loop keeps loading and showing.
        sdk.SubscribeInterstitialHidden(
            [&sdk](const std::string& unit, const AdInfo&) { sdk.LoadInterstitial(unit); });
        sdk.SetSdkKey(kKey);
        sdk.Initialize();
        sdk.LoadInterstitial(kUnit);
        // 1200 frames at 1/30 s are 40 s of play, giving the random draws many chances to separate
        // two seeds.
        for (int frame = 0; frame < 1200; ++frame) {
            if (sdk.IsInterstitialReady(kUnit)) sdk.ShowInterstitial(kUnit);
            world.RunFrame(1.f / 30.f);
        }
        return Lines(sdk.recentEvents());
    };
    const auto first = run(7);
    EXPECT_EQ(first, run(7));
    EXPECT_NE(first, run(8));
}

TEST_F(MediationSdkTest, ShownBannerEarnsAnImpressionAtOnceAndEveryRefresh) {
    engine::LogCapture log;
    // Showing a banner that was never created gives just a warning, even before initialising.
    sdk.ShowBanner("banner-unit-0001");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "was not created"));

    sdk.SetSdkKey(kKey);
    sdk.Initialize();
    Run(1.0f);
    sdk.CreateBanner("banner-unit-0001", BannerPosition::BottomCenter);
    sdk.SetBannerBackgroundColor("banner-unit-0001", {1, 1, 1, 0.8f});
    sdk.ShowBanner("banner-unit-0001");
    world.RunFrame(kFrame);
    ASSERT_EQ(calls.bannerRevenue.size(), 1u);
    EXPECT_EQ(calls.bannerRevenue[0].format, "banner");
    // 0.5 per thousand impressions is 0.5 / 1000 = 0.0005 for one.
    EXPECT_DOUBLE_EQ(calls.bannerRevenue[0].revenue, 0.0005);
    // With the first frame this makes 9.9 s, just short of the 10 s refresh; the next run reaches
    // 10.2 s and brings the second impression.
    Run(9.8f);
    EXPECT_EQ(calls.bannerRevenue.size(), 1u);
    Run(0.3f);
    EXPECT_EQ(calls.bannerRevenue.size(), 2u);
    const MediationSdk::Banner& banner = sdk.banners().at("banner-unit-0001");
    EXPECT_EQ(banner.position, BannerPosition::BottomCenter);
    EXPECT_EQ(banner.background, (engine::Color{1, 1, 1, 0.8f}));
    EXPECT_TRUE(banner.shown);
}

TEST_F(MediationSdkTest, KeysNeverAppearInTheClear) {
    engine::LogCapture log;
    StartReady();
    sdk.ShowInterstitial(kUnit);
    // Longer than the 2.0 s headless close, so the ad's load, show and close have all had the
    // chance to log something.
    Run(3.0f);
    sdk.ShowMediationDebugger();
    EXPECT_TRUE(sdk.isDebuggerOpen());
    EXPECT_EQ(sdk.debuggerOpenCount(), 1);
    EXPECT_EQ(sdk.maskedSdkKey(), "********WXYZ");
    // An empty history would let the loop below pass without checking anything.
    ASSERT_FALSE(sdk.recentEvents().empty());
    for (const std::string& event : Lines(sdk.recentEvents())) {
        EXPECT_EQ(event.find(kKey), std::string::npos) << event;
        EXPECT_EQ(event.find(kUnit), std::string::npos) << event;
    }
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.message.find(kKey), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find(kUnit), std::string::npos) << line.message;
    }
}

TEST_F(MediationSdkTest, ThrowingCallbackIsLoggedAndTheOthersStillRun) {
    // Subscribed after the fixture's own callback and before the counting one, so the checks cover
    // a subscriber on each side of the throw.
    sdk.SubscribeInitialized([] { throw std::runtime_error("subscriber broke"); });
    int after = 0;
    sdk.SubscribeInitialized([&after] { ++after; });
    engine::LogCapture log;
    sdk.SetSdkKey(kKey);
    sdk.Initialize();
    Run(1.0f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "subscriber broke"));
    EXPECT_EQ(calls.initialized, 1);
    EXPECT_EQ(after, 1);
}

class NetworkSettingsFile : public testing::Test {
protected:
    NetworkSettingsFile() { engine::StoredSettings::SetDataDirectory(directory.path()); }
    ~NetworkSettingsFile() override { engine::StoredSettings::SetDataDirectory({}); }
    // Takes just the JSON object of fields and wraps it in the type header; the closing brace of
    // the outer object is added here.
    void WriteOverride(const std::string& fields) {
        std::ofstream(directory.path() / LocalAdNetworkSettings::kOverrideFileName)
            << R"({"type": "LocalAdNetworkSettings", "fields": )" << fields << "}";
    }
    testing_support::TempDirectory directory;
};

TEST_F(NetworkSettingsFile, ShippedFileIsReadAndTheDataDirectoryOverridesIt) {
    engine::LogCapture log;
    // No override has been written yet, so this reads the shipped file.
    const NetworkSettings shipped = LoadNetworkSettings();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(shipped.seed, 20261222);

    WriteOverride(R"({"seed": 42, "networkName": "Bench", "loadSecondsMax": 4})");
    // Created after the override is written, because the system reads its settings when it is
    // created.
    engine::World world;
    const NetworkSettings& read = world.System<MediationSdk>().settings();
    EXPECT_EQ(read.seed, 42);
    EXPECT_EQ(read.networkName, "Bench");
    EXPECT_FLOAT_EQ(read.loadSecondsMax, 4.0f);
    // The override does not name fillRate, so the value comes from the struct's default, not from
    // the shipped file.
    EXPECT_FLOAT_EQ(read.fillRate, NetworkSettings{}.fillRate)
        << "the override replaces the file as a whole";
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(NetworkSettingsFile, BrokenOverrideIsLoggedWithTheFieldAndTheDefaultsAreUsed) {
    // The fields to write and a piece of text that the logged error must contain.
    struct Bad {
        const char* fields;
        const char* message;
    };
    // In order: a value out of range, a wrong type, two fields that contradict each other, a zero
    // size and a misspelt name. In the third, the minimum of 3 becomes the lower bound for the
    // maximum, so 1 is refused; in the last, names are matched by case.
    for (const Bad& bad :
         {Bad{R"({"fillRate": 1.5})", "fillRate: expected a value in [0, 1]"},
          Bad{R"({"fillRate": "full"})", "fillRate"},
          Bad{R"({"loadSecondsMin": 3, "loadSecondsMax": 1})",
              "loadSecondsMax: expected a value in [3"},
          Bad{R"({"eventHistory": 0})", "eventHistory"}, Bad{R"({"fillrate": 1})", "fillrate"}}) {
        WriteOverride(bad.fields);
        engine::LogCapture log;
        const NetworkSettings read = LoadNetworkSettings();
        // The seed is not named in any of the overrides; it must still be the struct's default, as
        // the shipped file is not used in place of a broken override.
        EXPECT_EQ(read.seed, NetworkSettings{}.seed) << bad.fields;
        // Stops here unless there is exactly one line, since the checks below index it.
        ASSERT_EQ(log.lines().size(), 1u) << bad.fields;
        EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
        EXPECT_NE(log.lines()[0].message.find(LocalAdNetworkSettings::kOverrideFileName),
                  std::string::npos)
            << log.lines()[0].message;
        EXPECT_NE(log.lines()[0].message.find(bad.message), std::string::npos)
            << bad.fields << " -> " << log.lines()[0].message;
    }
}

}  // namespace
}  // namespace sdk::mediation
