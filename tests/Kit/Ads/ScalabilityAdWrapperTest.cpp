// The ad and attribution wrapper against the real stand-ins: the local ad network stepped by the
// world's frames, the attribution store on disk, scripted touches through the input system.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/StoredSettings.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/attribution/AttributionStore.h"
#include "sdk/mediation/MediationSdk.h"
#include "src/Kit/Ads/AdKeysXXX.h"
#include "src/Kit/Ads/AdsTypes.h"
#include "src/Kit/Ads/HiddenCommand.h"
#include "src/Kit/Ads/ScalabilityAdWrapper.h"
#include "src/Kit/Ads/ScalabilityAdWrapperLauncher.h"
#include "tests/support/TempDirectory.h"

namespace Harlune {
namespace {

using sdk::attribution::Record;
using sdk::attribution::RecordKind;
using sdk::mediation::MediationSdk;

// The last four characters, -_ab, are what the masked key must still show in the start test.
constexpr const char* kSdkKey =
    "Test-MediationSdkKey_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_ab";
constexpr const char* kUnit = "00112233aabbccdd";

// The identifiers the wrapper reads, written as the data directory's key file.
struct Keys {
    // The fields left empty belong to optional features, so a test turns on just the one it looks
    // at. Their order matters too: EmptyKeysSendNothingButAttributionStillStarts fills all nine by
    // position.
    std::string sdkKey = kSdkKey;
    std::string interstitial = kUnit;
    std::string banner;
    std::string appToken = "apptoken1234";
    std::string engagement;
    std::string levelStart = "lvst01";
    std::string levelEnd = "lvend1";
    std::string levelLoop;
    std::string sessionStart;
};

// Owns the routines the test starts, as the puzzle manager does.
class RoutineOwner final : public engine::Component {
public:
    ENGINE_COMPONENT(RoutineOwner)
};

// Time is driven by hand here: nothing moves until Frames is called, and the network's delays are
// fixed, so the tests can name the frame in which something happens. Level reports and the
// interstitial routine can also start the wrapper without any frame.
class ScalabilityAdWrapperTest : public testing::Test {
protected:
    ScalabilityAdWrapperTest() {
        RegisterAdKeysXXX();
        RegisterAdsTypes();
        engine::StoredSettings::SetDataDirectory(directory.path());
        engine::Screen::Reset();
        // The engagement test runs one frame of 70 s and expects all of it to reach the timer; a
        // lower limit would cut it short.
        world.time().maximumDeltaTime = 100;  // long frames count in full
        script =
            static_cast<engine::ScriptedInputSource*>(world.System<engine::InputSystem>().SetSource(
                std::make_unique<engine::ScriptedInputSource>()));
        sdk::mediation::NetworkSettings network;
        network.initializeSeconds = 1.0f;
        // Equal bounds leave nothing random in the load time. With 1.0 s of initialising and
        // frames of 0.1 s, an interstitial needs about 10 + 5 frames, which is why tests run 16
        // before they expect one to be ready.
        network.loadSecondsMin = network.loadSecondsMax = 0.5f;
        network.fillRate = 1.0f;
        // An interstitial closes by itself after 2 s, so the tests need no one to dismiss it.
        network.headlessCloseSeconds = 2.0f;
        network.bannerRefreshSeconds = 30.0f;
        // Applied before any wrapper exists, so the SDK's start and the first load already use
        // these delays.
        ads.Configure(network);
        owner = &world.CreateObject("Manager").AddComponent<RoutineOwner>();
    }
    ~ScalabilityAdWrapperTest() override { engine::StoredSettings::SetDataDirectory({}); }

    // Must run before the wrapper starts, since that is when the keys are read. Values are pasted
    // into the JSON without escaping, so they must not contain quotes or backslashes. The stream
    // is a temporary and closes with the statement, which leaves a complete file.
    void WriteKeys(const Keys& keys) {
        std::ofstream(directory.path() / AdKeySettings::kOverrideFileName)
            << R"({"type": "AdKeySettings", "fields": {)"
            << R"("MediationSdkKey": ")" << keys.sdkKey << R"(", )"
            << R"("MediationInterstitialAdUnitId": ")" << keys.interstitial << R"(", )"
            << R"("MediationBannerAdUnitId": ")" << keys.banner << R"(", )"
            << R"("AttributionAppToken": ")" << keys.appToken << R"(", )"
            << R"("AttributionEngagementEventToken": ")" << keys.engagement << R"(", )"
            << R"("AttributionLevelStartEventToken": ")" << keys.levelStart << R"(", )"
            << R"("AttributionLevelEndEventToken": ")" << keys.levelEnd << R"(", )"
            << R"("AttributionLevelLoopEventToken": ")" << keys.levelLoop << R"(", )"
            << R"("AttributionSessionStartEventToken": ")" << keys.sessionStart << R"("}})";
    }

    // A wrapper made in code, the way its template is made.
    ScalabilityAdWrapper& MakeWrapper(const Keys& keys = {}, bool showInterstitial = true) {
        WriteKeys(keys);
        engine::SceneObject& object = world.CreateObject("ScalabilityAdWrapper");
        // Kept inactive until the unlock and the flag are set, because the wrapper's start needs
        // them. Activating the object first would risk a start without its unlock, which fails
        // with a null reference.
        object.SetActive(false);
        auto& wrapper = object.AddComponent<ScalabilityAdWrapper>();
        auto& command =
            world.CreateObject("HiddenCommand", &object.transform()).AddComponent<HiddenCommand>();
        // The tap-pattern test spells this pattern with screen points, so the two must change
        // together.
        command.SetPassword("7931");
        wrapper.SetHiddenCommand(&command);
        wrapper.SetShowInterstitial(showInterstitial);
        object.SetActive(true);
        return wrapper;
    }

    void Frames(int count, float delta = 0.1f) {
        for (int i = 0; i < count; ++i) world.RunFrame(delta);
    }

    // Opens the file again on each call, so the tests check what has reached the disk and not what
    // the SDK holds in memory.
    [[nodiscard]] std::vector<Record> Stored() const {
        return sdk::attribution::AttributionStore(directory.path() /
                                                  sdk::attribution::AttributionStore::kFileName)
            .Read();
    }
    // Leaves out the start and ad revenue records and keeps the order of the file, so the result
    // can be compared directly with the events expected.
    [[nodiscard]] std::vector<std::string> EventTokens() const {
        std::vector<std::string> tokens;
        for (const Record& record : Stored()) {
            if (record.kind == RecordKind::Event) tokens.push_back(record.eventToken);
        }
        return tokens;
    }

    // Declared before the world, so it is destroyed after it and the directory outlasts everything
    // that may still write there.
    testing_support::TempDirectory directory;
    engine::World world;
    // Initialised from the world, so it has to stay declared after it.
    MediationSdk& ads = world.System<MediationSdk>();
    engine::ScriptedInputSource* script = nullptr;
    RoutineOwner* owner = nullptr;
};

TEST_F(ScalabilityAdWrapperTest, StartSequenceStartsBothSdksWithTheKeys) {
    // Opened before the wrapper is made, so the check for key text at the end also covers what is
    // logged while the keys are read.
    engine::LogCapture log;
    ScalabilityAdWrapper& wrapper = MakeWrapper();
    // Making and activating the wrapper does not start it; the first frame does.
    EXPECT_FALSE(wrapper.startCalled());
    Frames(1);
    ASSERT_TRUE(wrapper.startCalled());
    ASSERT_NE(wrapper.adKeys(), nullptr);
    EXPECT_EQ(typeid(*wrapper.adKeys()), typeid(AdKeysXXX));
    EXPECT_FALSE(wrapper.mediationSdkInitComplete());
    EXPECT_EQ(ads.state(), sdk::mediation::SdkState::Initializing);
    // Eight stars and the last four characters of the key, so the full key is not exposed through
    // the SDK's state.
    EXPECT_EQ(ads.maskedSdkKey(), "********-_ab");
    EXPECT_EQ(ads.interstitialUnits().at(kUnit).state, sdk::mediation::AdLoadState::WaitingForSdk)
        << "the load is asked for at once, before initialisation";
    EXPECT_TRUE(wrapper.bannerInitComplete()) << "no banner configured";
    EXPECT_TRUE(world.System<sdk::attribution::AttributionSdk>().isStarted());

    // Ten more frames of 0.1 s take the SDK past its 1.0 s of initialising. The five after that
    // cover the 0.5 s load, which could not begin before then.
    Frames(10);
    EXPECT_TRUE(wrapper.mediationSdkInitComplete());
    Frames(5);
    EXPECT_TRUE(ads.IsInterstitialReady(kUnit));

    const std::vector<Record> records = Stored();
    ASSERT_EQ(records.size(), 1u) << "the start only: the session-start token is empty";
    EXPECT_EQ(records[0].kind, RecordKind::Start);
    EXPECT_EQ(records[0].environment, "production");
    EXPECT_EQ(records[0].appToken, "********1234");
    // Checks every captured line, not just errors: neither the SDK key nor the app token may
    // appear in full.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.message.find(kSdkKey), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find("apptoken1234"), std::string::npos) << line.message;
    }
}

TEST_F(ScalabilityAdWrapperTest, WithoutAnSdkKeyTheAdSdkIsSkippedButAttributionStarts) {
    Keys keys;
    keys.sdkKey = "";
    keys.sessionStart = "sess01";
    engine::LogCapture log;
    ScalabilityAdWrapper& wrapper = MakeWrapper(keys);
    Frames(1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "No Mediation SDK Key. Iniialization Skipped."),
              1);
    // The flag means that the wrapper has nothing left to wait for, not that the SDK is running:
    // the SDK's own state below stays NotInitialized.
    EXPECT_TRUE(wrapper.mediationSdkInitComplete());
    EXPECT_EQ(ads.state(), sdk::mediation::SdkState::NotInitialized);
    EXPECT_EQ(ads.maskedSdkKey(), "");
    // Three seconds, well past the 1.0 s an initialisation would take, so a late start would show
    // up.
    Frames(30);
    EXPECT_EQ(ads.state(), sdk::mediation::SdkState::NotInitialized);
    EXPECT_EQ(EventTokens(), std::vector<std::string>{"sess01"});
}

TEST_F(ScalabilityAdWrapperTest, EmptyKeysSendNothingButAttributionStillStarts) {
    // Nine empty strings, one for each field, which replace the defaults that are not empty.
    Keys keys{"", "", "", "", "", "", "", "", ""};
    ScalabilityAdWrapper& wrapper = MakeWrapper(keys);
    // Comes before any frame, so this call itself starts the wrapper and reads the keys.
    wrapper.OnLevelStart();
    wrapper.OnLevelEnd(true);
    // A missing token and an empty one must behave alike: nothing is sent.
    wrapper.SendAttributionEvent(std::nullopt);
    wrapper.SendAttributionEvent(std::string());
    // With a period of 1 s, the 50 frames of 0.1 s below span several periods, so the engagement
    // timer gets its chance to send.
    wrapper.SetEngagementEventInterval(1);
    Frames(50);
    EXPECT_TRUE(wrapper.mediationSdkInitComplete());
    EXPECT_TRUE(EventTokens().empty()) << "empty tokens send nothing";
    EXPECT_EQ(Stored().size(), 1u) << "the attribution start is still recorded";
    // With an empty unit identifier, no load is asked for at all.
    EXPECT_TRUE(ads.interstitialUnits().empty());
}

TEST_F(ScalabilityAdWrapperTest, WithoutItsUnlockTheStartFailsWithANullReferenceAndLaterCallsToo) {
    // The keys are valid, so the unlock that was not set is the only reason left for the start to
    // fail.
    WriteKeys({});
    auto& wrapper = world.CreateObject("ScalabilityAdWrapper").AddComponent<ScalabilityAdWrapper>();
    engine::LogCapture log;
    Frames(5);
    EXPECT_EQ(log.Count(engine::LogLevel::Exception, "null reference"), 1) << "on the first frame";
    EXPECT_EQ(log.Count(engine::LogLevel::Exception), 1) << "and not again every frame";
    // The start is marked as called even though it threw. That is what keeps later frames from
    // running it, and raising the error, again.
    EXPECT_TRUE(wrapper.startCalled()) << "it is not tried again";
    EXPECT_THROW(wrapper.OnLevelStart(), engine::NullReferenceError);
    // The failure comes before the attribution SDK is started, so that step is not reached.
    EXPECT_FALSE(world.System<sdk::attribution::AttributionSdk>().isStarted());
}

// With end set, the case reports a level end and passes justLooped; otherwise it reports a level
// start and justLooped is not used.
struct LevelCase {
    const char* name;
    bool end;
    bool justLooped;
    const char* loopToken;
    std::vector<std::string> expected;
    friend std::ostream& operator<<(std::ostream& out, const LevelCase& c) { return out << c.name; }
};

class ScalabilityAdWrapperLevel : public ScalabilityAdWrapperTest,
                                  public testing::WithParamInterface<LevelCase> {};

TEST_P(ScalabilityAdWrapperLevel, LevelReportsSendTheirEventsInOrder) {
    const LevelCase& c = GetParam();
    Keys keys;
    keys.levelLoop = c.loopToken;
    ScalabilityAdWrapper& wrapper = MakeWrapper(keys);
    // Before any frame: the call itself starts the wrapper.
    if (c.end) {
        wrapper.OnLevelEnd(c.justLooped);
    } else {
        wrapper.OnLevelStart();
    }
    EXPECT_TRUE(wrapper.startCalled());
    // The whole list is compared, so order and count matter: a looped end sends the level end
    // first and the loop event after it, and an empty loop token drops only the second.
    EXPECT_EQ(EventTokens(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScalabilityAdWrapperLevel,
    testing::Values(LevelCase{"Start", false, false, "loop01", {"lvst01"}},
                    LevelCase{"End", true, false, "loop01", {"lvend1"}},
                    LevelCase{"EndLooped", true, true, "loop01", {"lvend1", "loop01"}},
                    LevelCase{"EndLoopedWithoutLoopToken", true, true, "", {"lvend1"}}),
    [](const testing::TestParamInfo<LevelCase>& row) { return std::string(row.param.name); });

// The event is due once the timer reaches the 30 s period, and the period is then subtracted
// instead of the timer being set to zero, so a long frame loses no time.
TEST_F(ScalabilityAdWrapperTest, EngagementEventEveryIntervalOfScaledTimeWithTheRemainderCarried) {
    Keys keys;
    keys.engagement = "engage";
    ScalabilityAdWrapper& wrapper = MakeWrapper(keys);
    // 59 x 0.5 s is 29.5 s, just short of the period; the next frame reaches exactly 30 s and
    // sends. The frame that starts the wrapper counts towards this. Steps of 0.5 add up exactly in
    // floating point, so no rounding blurs the edge.
    Frames(59, 0.5f);
    EXPECT_TRUE(EventTokens().empty());
    Frames(1, 0.5f);
    EXPECT_EQ(EventTokens().size(), 1u) << "the 60th frame of 0.5 s";
    EXPECT_FLOAT_EQ(wrapper.time(), 0.0f);
    Frames(59, 0.5f);
    EXPECT_EQ(EventTokens().size(), 1u);
    Frames(1, 0.5f);
    EXPECT_EQ(EventTokens().size(), 2u);

    // The timer goes from 0 to 70 s. One event takes off 30 and leaves 40, although that still
    // holds a full period.
    Frames(1, 70.0f);
    EXPECT_EQ(EventTokens().size(), 3u) << "one event per frame at most";
    EXPECT_FLOAT_EQ(wrapper.time(), 40.0f);
    // 40 + 0.5 is 40.5 s, so the period left over is sent now and 10.5 s remain.
    Frames(1, 0.5f);
    EXPECT_EQ(EventTokens().size(), 4u);
    EXPECT_FLOAT_EQ(wrapper.time(), 10.5f);
    for (const std::string& token : EventTokens()) EXPECT_EQ(token, "engage");

    // With a time scale of 0 each frame adds nothing, however long it lasts.
    world.time().timeScale = 0;
    Frames(100, 0.5f);
    EXPECT_FLOAT_EQ(wrapper.time(), 10.5f) << "scaled time: a paused game sends nothing";
}

TEST_F(ScalabilityAdWrapperTest, GameKeysSendNoEngagementEventThoughTheTimerRuns) {
    ScalabilityAdWrapper& wrapper = MakeWrapper();
    Frames(130, 0.5f);
    EXPECT_TRUE(EventTokens().empty());
    // The period is taken off even when the token is empty and nothing is sent: 65 - 2 x 30 = 5.
    EXPECT_FLOAT_EQ(wrapper.time(), 5.0f);  // 65 s with the 30 s period
}

TEST_F(ScalabilityAdWrapperTest, InterstitialRoutineWithTheFlagOffFailsAndEndsOnlyItself) {
    ScalabilityAdWrapper& wrapper = MakeWrapper({}, false);
    engine::LogCapture log;
    // The routine runs up to its first wait inside StartRoutine, so the error is already logged
    // and the routine over before any frame.
    const engine::RoutineHandle routine =
        engine::StartRoutine(*owner, wrapper.CoShowInterstitial());
    EXPECT_FALSE(routine.IsRunning());
    // The text is compared with the wrapper's message as written, so the spelling has to stay the
    // same in both places.
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Exception,
                     "ScalabiliryAdWrapper.CoShowInterstitial: enable 'showInterstitial' flag."));
    // The call starts the wrapper before it checks the flag, so a start happens even on this
    // failing path.
    EXPECT_TRUE(wrapper.startCalled());
    EXPECT_TRUE(ads.interstitialUnits().empty()) << "no interstitial subscriptions or loads";
    Frames(3);
    // An error in a routine ends that routine alone; the component that owns it stays enabled and
    // can start others.
    EXPECT_TRUE(owner->isActiveAndEnabled());
}

TEST_F(ScalabilityAdWrapperTest, InterstitialRoutineEndsAtOnceWhenNoneIsReady) {
    ScalabilityAdWrapper& wrapper = MakeWrapper();
    // No frame has run, so the routine itself starts the wrapper. The load has only just been
    // asked for, so there is no ad to show and nothing to wait for.
    const engine::RoutineHandle routine =
        engine::StartRoutine(*owner, wrapper.CoShowInterstitial());
    EXPECT_FALSE(routine.IsRunning()) << "the SDK is still initialising";
    EXPECT_FALSE(wrapper.playingInterstitial());
    EXPECT_FALSE(ads.isShowingInterstitial());
}

TEST_F(ScalabilityAdWrapperTest, TwoRoutinesWaitForTheOneFlagAndEndTogetherWhenTheAdCloses) {
    ScalabilityAdWrapper& wrapper = MakeWrapper();
    // 1.6 s: past the 1.0 s of initialising and the 0.5 s load that follows it.
    Frames(16);
    ASSERT_TRUE(ads.IsInterstitialReady(kUnit));

    const engine::RoutineHandle first = engine::StartRoutine(*owner, wrapper.CoShowInterstitial());
    // The flag is set inside StartRoutine, as the routine shows the ad before its first wait.
    EXPECT_TRUE(wrapper.playingInterstitial());
    EXPECT_TRUE(ads.isShowingInterstitial());
    EXPECT_TRUE(first.IsRunning());
    Frames(1);
    // A second level end while the first ad shows: none is ready, so it only waits.
    const engine::RoutineHandle second = engine::StartRoutine(*owner, wrapper.CoShowInterstitial());
    // Both routines wait on the wrapper's one playing flag. It is set here, so this routine stays
    // although it has no ad of its own; in the test above the flag was clear and the routine ended
    // at once.
    EXPECT_TRUE(second.IsRunning());

    int frames = 0;
    // The ad closes after 2 s, about 20 frames. The limit of 100 keeps a missing close from
    // hanging the test, and the assertion after the loop then reports it.
    while (ads.isShowingInterstitial() && frames < 100) {
        EXPECT_TRUE(first.IsRunning());
        EXPECT_TRUE(second.IsRunning());
        Frames(1);
        ++frames;
    }
    ASSERT_FALSE(ads.isShowingInterstitial());
    // The hidden callback came in this frame's input phase; both routines saw the flag clear in
    // this frame's routine phase.
    EXPECT_FALSE(wrapper.playingInterstitial());
    EXPECT_FALSE(first.IsRunning());
    EXPECT_FALSE(second.IsRunning());
    EXPECT_EQ(ads.interstitialUnits().at(kUnit).state, sdk::mediation::AdLoadState::Loading)
        << "the next interstitial is requested";
    // One impression for two routines: the second showed nothing itself.
    EXPECT_EQ(ads.interstitialUnits().at(kUnit).impressions, 1);

    // The shown ad's revenue went to attribution.
    std::vector<Record> revenue;
    // The start is stored as well, so the list is narrowed to revenue before it is counted.
    for (const Record& record : Stored()) {
        if (record.kind == RecordKind::AdRevenue) revenue.push_back(record);
    }
    ASSERT_EQ(revenue.size(), 1u);
    EXPECT_EQ(revenue[0].source, "mediation_sdk");
    EXPECT_DOUBLE_EQ(revenue[0].revenue, 0.008);
    EXPECT_EQ(revenue[0].currency, "USD");
    EXPECT_EQ(revenue[0].network, "Local Test Network");
    EXPECT_EQ(revenue[0].unit, kUnit);
    EXPECT_EQ(revenue[0].placement, "");
}

TEST_F(ScalabilityAdWrapperTest, DisplayFailureEndsTheRoutineLikeAClose) {
    // A changed copy of the fixture's settings, so the delays stay as they were and 16 frames are
    // still enough for the load.
    sdk::mediation::NetworkSettings network = ads.settings();
    // A rate of 1 makes every display fail, while loading goes on working.
    network.displayFailureRate = 1.0f;
    ads.Configure(network);
    ScalabilityAdWrapper& wrapper = MakeWrapper();
    Frames(16);
    ASSERT_TRUE(ads.IsInterstitialReady(kUnit));
    const engine::RoutineHandle routine =
        engine::StartRoutine(*owner, wrapper.CoShowInterstitial());
    // The failure is not reported within the call: the flag is set first, and the next frame
    // brings the callback that clears it. Without that, the routine would wait for ever.
    EXPECT_TRUE(wrapper.playingInterstitial());
    Frames(1);
    EXPECT_FALSE(wrapper.playingInterstitial());
    EXPECT_FALSE(routine.IsRunning());
    // A failed display asks for the next ad just as a close does, so one failure does not leave
    // the game without interstitials.
    EXPECT_EQ(ads.interstitialUnits().at(kUnit).state, sdk::mediation::AdLoadState::Loading);
}

TEST_F(ScalabilityAdWrapperTest, ConfiguredBannerIsSetUpOnceTheSdkIsInitialised) {
    Keys keys;
    keys.banner = "ba22e2ba22e2ba22";
    ScalabilityAdWrapper& wrapper = MakeWrapper(keys);
    // 0.5 s, half of the initialising time. The banner has to wait for the SDK, unlike the
    // interstitial load, which is asked for at once.
    Frames(5);
    EXPECT_FALSE(wrapper.bannerInitComplete());
    EXPECT_TRUE(ads.banners().empty());
    // Eleven frames in all, 1.1 s, so the SDK has finished and the wrapper has set up the banner.
    Frames(6);
    ASSERT_TRUE(wrapper.bannerInitComplete());
    const MediationSdk::Banner& banner = ads.banners().at("ba22e2ba22e2ba22");
    EXPECT_EQ(banner.position, sdk::mediation::BannerPosition::BottomCenter);
    EXPECT_EQ(banner.background, (engine::Color{1, 1, 1, 0.8f}));
    EXPECT_TRUE(banner.shown);
    Frames(2);
    const std::vector<Record> records = Stored();
    ASSERT_FALSE(records.empty());
    // No interstitial was shown, so the revenue at the end of the file can only be the banner's,
    // as its unit confirms.
    EXPECT_EQ(records.back().kind, RecordKind::AdRevenue);
    EXPECT_EQ(records.back().unit, "ba22e2ba22e2ba22");
}

// Four touches in the corner zones of a 540 x 960 screen (zones 135 x 240 pixels).
class ScalabilityAdWrapperCorners : public ScalabilityAdWrapperTest {
protected:
    // 0.25 is exact in binary, so 40 steps add up to 10 with no rounding and the edge of the limit
    // can be tested.
    static constexpr float kFrame = 0.25f;  // 40 frames make exactly 10 s

    // A zone is a quarter of the screen each way: 540 / 4 = 135 and 960 / 4 = 240. So the upper
    // zones begin at y = 960 - 240 = 720 and the right ones at x = 540 - 135 = 405, and the inner
    // edges belong to the zone. The fingers stay down until a test lifts them.
    void PressCorners() {
        script
            ->Press(0, {135, 720})  // upper left, on the zone's inner edges
            .Press(1, {539, 959})   // upper right
            .Press(2, {0, 0})       // lower left
            .Press(3, {405, 240});  // lower right, on the inner edges
    }
};

// The limit is strict: 40 frames give 10.0 s and nothing opens, the 41st gives 10.25 s and does.
// The timer then goes back to 0 and drops the 0.25 s left over, unlike the engagement timer, so
// the next opening again takes 41 frames.
TEST_F(ScalabilityAdWrapperCorners, HoldOpensTheDebuggerOnlyOnceMoreThanTenSecondsHavePassed) {
    ScalabilityAdWrapper& wrapper = MakeWrapper();
    PressCorners();
    Frames(40, kFrame);
    EXPECT_FLOAT_EQ(wrapper.debuggerTime(), 10.0f);
    EXPECT_EQ(ads.debuggerOpenCount(), 0) << "exactly 10 s is not enough";
    Frames(1, kFrame);
    EXPECT_EQ(ads.debuggerOpenCount(), 1);
    EXPECT_FLOAT_EQ(wrapper.debuggerTime(), 0.0f);
    Frames(40, kFrame);
    EXPECT_EQ(ads.debuggerOpenCount(), 1);
    Frames(1, kFrame);
    EXPECT_EQ(ads.debuggerOpenCount(), 2) << "holding on opens it again every further 10 s";
}

TEST_F(ScalabilityAdWrapperCorners, LiftingAFingerOrAddingAFifthOrLeavingAZoneResetsTheHold) {
    ScalabilityAdWrapper& wrapper = MakeWrapper();
    PressCorners();
    Frames(20, kFrame);
    // 20 x 0.25 s: halfway, so that each reset below has something to clear.
    EXPECT_FLOAT_EQ(wrapper.debuggerTime(), 5.0f);
    script->Release(3);
    Frames(2, kFrame);
    EXPECT_FLOAT_EQ(wrapper.debuggerTime(), 0.0f);

    script->Press(3, {405, 240});
    // With the finger back, the hold counts again from zero. The check only asks for some time, so
    // it does not depend on the exact frame in which the press arrives.
    Frames(4, kFrame);
    EXPECT_GT(wrapper.debuggerTime(), 0.0f);
    // The four corner fingers are still in place. The gesture wants exactly four touches, so one
    // more in the middle of the screen breaks it.
    script->Press(4, {270, 480});
    Frames(1, kFrame);
    EXPECT_FLOAT_EQ(wrapper.debuggerTime(), 0.0f) << "a fifth finger";
    script->Release(4);
    Frames(2, kFrame);
    EXPECT_GT(wrapper.debuggerTime(), 0.0f);

    script->MoveTo(3, {404, 240});  // one pixel out of the lower right zone
    Frames(1, kFrame);
    EXPECT_FLOAT_EQ(wrapper.debuggerTime(), 0.0f);
    // 15 s, longer than the limit, but the finger is still one pixel outside its zone, so no time
    // builds up.
    Frames(60, kFrame);
    EXPECT_EQ(ads.debuggerOpenCount(), 0);
}

TEST_F(ScalabilityAdWrapperCorners, SwitchedOffTheHoldDoesNothingAndKeepsItsTime) {
    ScalabilityAdWrapper& wrapper = MakeWrapper();
    PressCorners();
    Frames(8, kFrame);
    // Turned off in the middle of a hold: 8 x 0.25 s = 2 s have been counted. The time is neither
    // increased nor cleared from then on, even over another 15 s of holding.
    wrapper.SetOpenMediationDebugger(false);
    Frames(60, kFrame);
    EXPECT_FLOAT_EQ(wrapper.debuggerTime(), 2.0f);
    EXPECT_EQ(ads.debuggerOpenCount(), 0);
}

TEST_F(ScalabilityAdWrapperCorners, AfterAFailedStartTheHoldStillOpensTheDebugger) {
    Keys keys;
    keys.engagement = "engage";
    WriteKeys(keys);
    auto& wrapper = world.CreateObject("ScalabilityAdWrapper").AddComponent<ScalabilityAdWrapper>();
    engine::LogCapture log;
    // This frame runs the start, which fails for want of the unlock. The fingers go down only
    // afterwards, so the hold is timed wholly after the failure.
    Frames(1, kFrame);
    ASSERT_EQ(log.Count(engine::LogLevel::Exception, "null reference"), 1) << "the start failed";
    PressCorners();
    Frames(41, kFrame);  // past 10 s of hold and the 30 s engagement period
    // 41 x 0.25 s is 10.25 s, just past the limit. The gesture needs nothing that the start sets
    // up, so the failed start does not disable it.
    EXPECT_EQ(ads.debuggerOpenCount(), 1);
    EXPECT_FLOAT_EQ(wrapper.debuggerTime(), 0.0f);
    EXPECT_EQ(log.Count(engine::LogLevel::Exception), 1)
        << "the frames after the failed start raise nothing";
    EXPECT_TRUE(EventTokens().empty()) << "without keys no event is sent";
}

TEST_F(ScalabilityAdWrapperTest, TapPatternOpensTheDebuggerOnlyOnceTheSdkIsInitialised) {
    MakeWrapper();
    // Only queues the touch and a frame of pause; the frames run after pattern() play it.
    const auto tap = [this](engine::Vec2 point) { script->Tap(0, point).Wait(1); };
    const auto pattern = [&] {
        tap({90, 800});   // 7
        tap({450, 800});  // 9
        tap({450, 100});  // 3
        tap({90, 100});   // 1
    };
    pattern();
    // 13 frames of 1/60 s are about 0.22 s: enough for the four taps, but far from the 1.0 s of
    // initialising, so the pattern is entered while the SDK is not ready.
    Frames(13, 1.f / 60.f);
    ASSERT_EQ(ads.state(), sdk::mediation::SdkState::Initializing);
    EXPECT_EQ(ads.debuggerOpenCount(), 0);

    // One more second takes the total past 1.2 s, so the SDK is ready. The first pattern is not
    // remembered and must be entered again.
    Frames(10);
    ASSERT_TRUE(ads.isInitialized());
    pattern();
    Frames(13, 1.f / 60.f);
    // Just one opening: the pattern entered too early did not open the debugger later.
    EXPECT_EQ(ads.debuggerOpenCount(), 1);
    EXPECT_TRUE(ads.isDebuggerOpen());
}

TEST_F(ScalabilityAdWrapperTest, LauncherMakesTheWrapperFromItsTemplateOnceAndKeepsIt) {
    // The launcher makes the wrapper itself, so the key file is written here instead of by
    // MakeWrapper.
    WriteKeys({});
    world.CreateObject("Launcher").AddComponent<HyperCasual::ScalabilityAdWrapperLauncher>();
    // Both launchers are there before the first frame, so the second must see the wrapper that the
    // first one made in that same frame.
    world.CreateObject("Launcher 2").AddComponent<HyperCasual::ScalabilityAdWrapperLauncher>();
    Frames(1);
    const std::vector<ScalabilityAdWrapper*> wrappers =
        world.FindObjectsOfType<ScalabilityAdWrapper>();
    ASSERT_EQ(wrappers.size(), 1u) << "the second launcher finds the first one's wrapper";
    ScalabilityAdWrapper& wrapper = *wrappers[0];
    // Launchers live in ordinary scenes, so the wrapper has to be in the persistent one to outlast
    // them.
    EXPECT_EQ(wrapper.sceneObject().scene(), &world.persistentScene()) << "it survives scene loads";
    EXPECT_TRUE(wrapper.showInterstitial());
    EXPECT_FLOAT_EQ(wrapper.engagementEventInterval(), 30.0f);
    EXPECT_TRUE(wrapper.openMediationDebugger());
    ASSERT_NE(wrapper.hiddenCommand(), nullptr);
    // Compares the object above the unlock with the wrapper's own object. A copy that kept the
    // reference to the template's unlock would fail here.
    EXPECT_EQ(&wrapper.hiddenCommand()->sceneObject().transform().parent()->sceneObject(),
              &wrapper.sceneObject())
        << "the copy's own unlock, not the template's";
    EXPECT_FALSE(wrapper.hiddenCommand()->password().empty());
    // The wrapper was made during the frame before, so this is the first full frame it gets.
    Frames(1);
    EXPECT_TRUE(wrapper.startCalled()) << "started on its first frame";

    // Stands for a later scene with its own launcher, by which time the wrapper has already
    // started. It must still be found and not made twice.
    world.CreateObject("Launcher 3").AddComponent<HyperCasual::ScalabilityAdWrapperLauncher>();
    Frames(2);
    EXPECT_EQ(world.FindObjectsOfType<ScalabilityAdWrapper>().size(), 1u);
}

TEST_F(ScalabilityAdWrapperTest, LauncherInASceneThatHoldsAWrapperCreatesNothing) {
    // In place before the launcher's first frame, and not made by a launcher, so the check must go
    // by the wrapper's type and not by who created it.
    ScalabilityAdWrapper& existing = MakeWrapper();
    world.CreateObject("Launcher").AddComponent<HyperCasual::ScalabilityAdWrapperLauncher>();
    Frames(2);
    const std::vector<ScalabilityAdWrapper*> wrappers =
        world.FindObjectsOfType<ScalabilityAdWrapper>();
    ASSERT_EQ(wrappers.size(), 1u);
    // The same object, not a replacement: a count of one alone would not show that.
    EXPECT_EQ(wrappers[0], &existing);
}

}  // namespace
}  // namespace Harlune
