/*
 * Plays vibrations into the haptics library of a small engine world and reads back which types
 * arrived, in which order and at what time. Named operations and a bare type are heard within the
 * call, so those tests look at the record straight away. Repeats and lists are scheduled as
 * tweens, so nothing arrives until frames are run, and the tests count frames of a chosen length
 * to place every play. The library belongs to the world in the fixture, so the record starts
 * afresh with each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "sdk/haptics/HapticsLibrary.h"
#include "src/Kit/Haptics/Vibration.h"

namespace {

using Harlune::Vibrate;
using Harlune::Vibration;
using sdk::haptics::HapticsLibrary;
using sdk::haptics::HapticType;

class VibrationTest : public testing::Test {
protected:
    // The reference is taken from `world`, so `world` has to stay declared above `library`:
    // members are initialised in declaration order.
    VibrationTest() : library(world.System<HapticsLibrary>()) {}

    // The types the library was asked for, in order.
    [[nodiscard]] std::vector<HapticType> Played() const {
        std::vector<HapticType> types;
        for (const auto& call : library.calls()) types.push_back(call.type);
        return types;
    }
    void RunFrames(int count, float delta = 1.f / 60.f) {
        for (int i = 0; i < count; ++i) world.RunFrame(delta);
    }

    engine::World world;
    HapticsLibrary& library;
};

// `name` serves twice: it labels a failing row and is the exact text `HapticTypeName` must return
// for the type.
struct NamedRow {
    const char* name;
    void (*play)();
    HapticType type;
};
const NamedRow kNamed[] = {
    {"Selection", Vibration::Selection, HapticType::Selection},
    {"Success", Vibration::Success, HapticType::Success},
    {"Warning", Vibration::Warning, HapticType::Warning},
    {"Failure", Vibration::Failure, HapticType::Failure},
    {"LightImpact", Vibration::LightImpact, HapticType::LightImpact},
    {"MediumImpact", Vibration::MediumImpact, HapticType::MediumImpact},
    {"HeavyImpact", Vibration::HeavyImpact, HapticType::HeavyImpact},
};

TEST_F(VibrationTest, EachNamedOperationAsksOnceForItsTypeWithoutFallbackRumbleOrController) {
    for (const NamedRow& row : kNamed) {
        // Clearing per row lets the size check speak of this row's call alone. `playCount` is not
        // reset by it, which is why it still reaches 7 after the loop.
        library.ClearCalls();
        row.play();
        ASSERT_EQ(library.calls().size(), 1u) << row.name;
        const auto& call = library.calls().front();
        EXPECT_EQ(call.type, row.type) << row.name;
        EXPECT_STREQ(sdk::haptics::HapticTypeName(call.type), row.name);
        EXPECT_FALSE(call.fallbackToVibration) << row.name;
        EXPECT_FALSE(call.controllerRumble) << row.name;
        EXPECT_FALSE(call.hadTimedPlaybackOwner) << row.name;
        EXPECT_EQ(call.controllerIndex, -1) << row.name;
    }
    EXPECT_EQ(library.playCount(), 7);
}

TEST_F(VibrationTest, VibrateWithATypePlaysItAtOnceAndAValueOutsideTheSevenDoesNothing) {
    // The casts hold both enums to the same numbering from 0 to 6; reordering either one fails
    // here.
    for (int value = 0; value < 7; ++value) {
        library.ClearCalls();
        Vibrate(static_cast<Vibration::Type>(value));
        EXPECT_EQ(Played(), std::vector<HapticType>{static_cast<HapticType>(value)}) << value;
    }
    library.ClearCalls();
    Vibrate(static_cast<Vibration::Type>(7));
    Vibrate(static_cast<Vibration::Type>(-1));
    // Frames are run so that a play put off to a later update would show up too.
    RunFrames(3);
    EXPECT_TRUE(library.calls().empty());
}

TEST_F(VibrationTest, ARepeatedTypePlaysCountTimesAtTheIntervalAndNothingElse) {
    const float delta = 0.025f;
    Vibrate(Vibration::Type::LightImpact, 3, 0.1f);
    EXPECT_TRUE(library.calls().empty())
        << "the first plays when the sequence first runs, not in the call";
    // 20 frames of 0.025 s make 0.5 s, well past the last play due at 0.2 s, so a fourth play
    // would be caught.
    RunFrames(20, delta);
    ASSERT_EQ(Played(), std::vector<HapticType>(3, HapticType::LightImpact));
    EXPECT_NEAR(library.calls()[0].time, delta, 1e-6) << "at the first tween update";
    // The sequence's clock starts a frame before its first update, which advances it by a frame:
    // element k plays in the first frame that reaches k x interval on that clock.
    const double start = library.calls()[0].time - delta;
    // A play may be late by up to one frame but not early: for k = 2 the window is 0.2 to 0.225 s.
    // The 1e-5 absorbs rounding in the summed frame times.
    for (std::size_t k = 0; k < 3; ++k) {
        const double at = library.calls()[k].time - start;
        EXPECT_GE(at, 0.1 * static_cast<double>(k) - 1e-5) << k;
        EXPECT_LE(at, 0.1 * static_cast<double>(k) + delta + 1e-5) << k;
    }
}

TEST_F(VibrationTest, AListPlaysItsTypesInOrderAtTheIntervalFromCopiedValues) {
    std::vector<Vibration::Type> vibs{Vibration::Type::Success, Vibration::Type::Warning,
                                      Vibration::Type::HeavyImpact, Vibration::Type::Success};
    Vibrate(vibs, 0.2f);
    vibs.assign(4, Vibration::Type::Failure);  // too late to change the schedule
    // The fourth play is due at 0.6 s and this runs 1.2 s, leaving room for surplus plays to
    // appear.
    RunFrames(60, 0.02f);
    ASSERT_EQ(Played(), (std::vector<HapticType>{HapticType::Success, HapticType::Warning,
                                                 HapticType::HeavyImpact, HapticType::Success}));
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(library.calls()[k].frame - library.calls()[k - 1].frame, 10)
            << "0.2 s at 0.02 s a frame, " << k;
    }
}

TEST_F(VibrationTest, ZeroIntervalPlaysTheWholeListInOneFrameInOrder) {
    const Vibration::Type vibs[] = {Vibration::Type::HeavyImpact, Vibration::Type::Selection,
                                    Vibration::Type::Failure};
    Vibrate(vibs, 0.f);
    RunFrames(1);
    EXPECT_EQ(Played(), (std::vector<HapticType>{HapticType::HeavyImpact, HapticType::Selection,
                                                 HapticType::Failure}));
    EXPECT_EQ(library.calls().front().frame, library.calls().back().frame);
}

TEST_F(VibrationTest, SchedulesAreIndependentAndFollowScaledGameTime) {
    // Half speed turns each 0.025 s frame into 0.0125 s of game time, so the 0.1 s interval takes
    // eight frames, not four.
    world.time().timeScale = 0.5f;
    Vibrate(Vibration::Type::Success, 2, 0.1f);
    Vibrate(Vibration::Type::Failure, 2, 0.1f);
    RunFrames(7, 0.025f);  // 0.0875 s of scaled time: the second of each is not yet due
    EXPECT_EQ(Played(), (std::vector<HapticType>{HapticType::Success, HapticType::Failure}));
    RunFrames(1, 0.025f);
    // Plays due in the same frame come out in the order their schedules were made, hence Success
    // before Failure both times.
    EXPECT_EQ(Played(), (std::vector<HapticType>{HapticType::Success, HapticType::Failure,
                                                 HapticType::Success, HapticType::Failure}));
}

TEST_F(VibrationTest, AnEmptyListOrACountOfZeroSchedulesNothing) {
    Vibrate(std::span<const Vibration::Type>{}, 0.1f);
    Vibrate(Vibration::Type::Warning, 0, 0.1f);
    RunFrames(30);
    EXPECT_TRUE(library.calls().empty());
}

TEST_F(VibrationTest, ANegativeCountOrIntervalIsRefusedBeforeAnythingIsScheduled) {
    // An unchanged tween count shows the arguments are checked before a sequence is created, not
    // that one is made and then dropped.
    const int tweensBefore = engine::ActiveTweenCount();
    EXPECT_THROW(Vibrate(Vibration::Type::Warning, -1, 0.1f), engine::InvalidArgumentError);
    EXPECT_THROW(Vibrate(Vibration::Type::Warning, 2, -0.1f), engine::InvalidArgumentError);
    EXPECT_EQ(engine::ActiveTweenCount(), tweensBefore);
    RunFrames(30);
    EXPECT_TRUE(library.calls().empty());
}

}  // namespace
