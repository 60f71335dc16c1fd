// The frame-rate counter, its averaging watcher and its on-screen view.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "src/Toolkit/Visuals/FPS.h"
#include "src/Toolkit/Visuals/FPSView.h"
#include "tests/support/FieldSetter.h"

using namespace engine;
using Olvarn::FPS;
using Olvarn::FPSWatcher;

namespace {

// Gives each test a fresh World and a reset counter. FPS keeps its state in statics that outlive a
// test, so Reset runs on both sides; the destructor body runs before world is destroyed.
struct FPSFixture : testing::Test {
    FPSFixture() { FPS::Reset(); }
    ~FPSFixture() override { FPS::Reset(); }
    // Runs frames of `delta` seconds, stepping the counter once in each; returns the figures.
    std::vector<int> Run(int frames, float delta) {
        std::vector<int> figures;
        const auto token =
            FPS::onUpdateFPS.Subscribe([&figures](int fps) { figures.push_back(fps); });
        for (int i = 0; i < frames; ++i) {
            world.RunFrame(delta);
            FPS::Update();
        }
        // The handler holds a reference to the local vector, so it must be gone before this
        // function returns.
        FPS::onUpdateFPS.Unsubscribe(token);
        return figures;
    }
    World world;
};

}  // namespace

TEST_F(FPSFixture, ASteadySixtyFramesASecondGivesSixtyOrSixtyOne) {
    EXPECT_EQ(FPS::Current(), std::numeric_limits<int>::max()) << "until the first period ends";
    // Rounding in the summed time can make a period take 61 frames instead of 60. Three such
    // periods need 183 frames, which 185 covers, while a fourth would need at least 240.
    const std::vector<int> figures = Run(185, 1.f / 60);
    ASSERT_EQ(figures.size(), 3u);
    for (const int figure : figures) {
        EXPECT_GE(figure, 60);
        EXPECT_LE(figure, 61);
    }
    int fps = 0;
    EXPECT_TRUE(FPS::TryCurrent(fps));
    EXPECT_EQ(fps, figures.back());
}

TEST_F(FPSFixture, AHalfSecondPeriodDoublesTheFramesCounted) {
    FPS::seconds = 0.5f;
    // The first period still runs its initial second.
    const std::vector<int> figures = Run(60 + 31 * 2, 1.f / 60);
    ASSERT_GE(figures.size(), 3u);
    // Half a second holds 30 or 31 frames, and doubling gives 60 or 62, so an odd figure would
    // mean the count was not scaled.
    EXPECT_EQ(figures[1] % 2, 0);
    EXPECT_GE(figures[1], 60);
    EXPECT_LE(figures[1], 62);
}

TEST_F(FPSFixture, ASecondUpdateInOneFrameIsRefusedAndNotCounted) {
    LogCapture log;
    world.RunFrame(0.5f);
    FPS::Update();
    FPS::Update();
    // Update is called four times over three frames. The repeated call logs this error and adds no
    // frame, which is why the final figure is 3.
    EXPECT_EQ(log.Count(LogLevel::Error, "同じフレームでUpdateが複数呼ばれています"), 1);
    world.RunFrame(0.25f);  // over the maximum delta: counts as 1/3 s
    FPS::Update();
    world.RunFrame(0.25f);
    FPS::Update();
    EXPECT_EQ(FPS::Current(), 3) << "three frames counted in the second that ended";
}

TEST_F(FPSFixture, AZeroPeriodReportsTheSmallestIntAsNoFigure) {
    FPS::seconds = 0;
    world.RunFrame(1.f / 3);
    FPS::Update();
    world.RunFrame(1.f / 3);
    FPS::Update();
    world.RunFrame(1.f / 3);
    FPS::Update();
    int fps = 0;
    // TryCurrent still writes its out argument when it returns false: fps changes from 0 to the
    // smallest int.
    EXPECT_FALSE(FPS::TryCurrent(fps));
    EXPECT_EQ(fps, std::numeric_limits<int>::min());
}

TEST_F(FPSFixture, TheWatcherReportsTruncatedAveragesOfItsCount) {
    struct Case {
        int count;
        std::vector<int> figures;
        std::vector<int> reported;
    };
    // Figures are averaged in separate groups, not over a sliding window. With count 3, 59 + 60 +
    // 60 = 179 gives 59 after truncation, and the unfinished group 30, 31 reports nothing. A count
    // of 0 acts like 1.
    const Case cases[] = {
        {3, {59, 60, 60, 30, 31}, {59}},
        {0, {59, 61}, {59, 61}},
        {1, {59, 61}, {59, 61}},
        {2, {1, 2, 3, 4}, {1, 3}},
    };
    for (const Case& c : cases) {
        FPSWatcher watcher(c.count);
        std::vector<int> reported;
        watcher.onWatchFPS.Subscribe([&reported](int fps) { reported.push_back(fps); });
        // Raising the event directly feeds the watcher exact figures without running any frames.
        for (const int figure : c.figures) FPS::onUpdateFPS.Raise(figure);
        EXPECT_EQ(reported, c.reported) << "count " << c.count;
    }
    EXPECT_TRUE(FPS::onUpdateFPS.empty()) << "watchers let go when they are destroyed";
}

TEST_F(FPSFixture, TheViewShowsTheInitialFigureFirstThenTheMeasuredOne) {
    SceneObject& object = world.CreateObject("FPS");
    auto& label = object.AddComponent<Text>();
    auto& view = object.AddComponent<Olvarn::FPSView>();
    testing_support::SetField<EngineObject*>(view, "_text", &label);
    world.RunFrame(1.f / 60);
    EXPECT_EQ(label.text(), "FPS:2147483647");
    // With the frame above this makes 62, enough for a first period of 61. The test never calls
    // FPS::Update itself; running frames is enough to move the figure.
    for (int i = 0; i < 61; ++i) world.RunFrame(1.f / 60);
    EXPECT_TRUE(label.text() == "FPS:60" || label.text() == "FPS:61") << label.text();
}
