/*
 * Checks how a list of command-line words becomes a HostOptions value. One test parses a long list
 * and reads the fields back. A table of malformed lists then drives a parameterised test, which
 * expects an InvalidArgumentError and compares its text. Parsing keeps no host or window in play,
 * so these tests need neither.
 */
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/host/HostOptions.h"

using namespace engine;

TEST(HostOptions, ParsesEveryOption) {
    const HostOptions o = ParseHostOptions(
        {"--headless", "--autoplay", "--frames",   "120",      "--levels",  "3",
         "--seed",     "42",         "--data-dir", "/tmp/x",   "--fresh",   "--screenshot",
         "shot.png",   "--delta",    "0.02",       "--scene",  "showcase",  "--page",
         "3",          "--gl",       "es3",        "--window", "1920x1080", "--safe-insets",
         "96,0,63,12", "--other"});
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.frameBudget, 120);
    EXPECT_EQ(o.levelBudget, 3);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.dataDirectory, "/tmp/x");
    EXPECT_TRUE(o.fresh);
    EXPECT_EQ(o.screenshotPath, "shot.png");
    EXPECT_FLOAT_EQ(o.fixedDelta, 0.02f);
    EXPECT_EQ(o.scene, "showcase");
    EXPECT_EQ(o.page, 3);
    EXPECT_EQ(o.gl, "es3");
    EXPECT_EQ(o.windowWidth, 1920);
    EXPECT_EQ(o.windowHeight, 1080);
    // The option lists its edges as top, right, bottom, left, while the initialiser has to follow
    // the order in which ScreenInsets declares them. So 96,0,63,12 reads back as top 96, right 0,
    // bottom 63 and left 12.
    EXPECT_EQ(o.safeInsets, (ScreenInsets{.top = 96, .bottom = 63, .left = 12, .right = 0}));
    // An unknown word is kept for the caller in rest instead of being refused.
    EXPECT_EQ(o.rest, (std::vector<std::string>{"--other"}));
}

// One refused command line. The name becomes part of the test's name, so it must be unique in the
// table and hold only letters and digits.
struct BadOption {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class HostOptionsErrors : public ::testing::TestWithParam<BadOption> {};

TEST_P(HostOptionsErrors, NameTheOptionThatWasWrong) {
    try {
        (void)ParseHostOptions(GetParam().args);
        // Reached only when the parser throws nothing. An exception of another type passes the
        // handler below and fails the test as well.
        FAIL() << "accepted";
    } catch (const InvalidArgumentError& error) {
        // The whole message is compared, so rewording an error in the parser means changing its
        // row too.
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// Too few insets and too many fail in different ways. 96,0,63 is refused for its shape, while in
// 1,2,3,4,5 everything after the third comma is read as the last inset, so the error names '4,5'
// as a bad number.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostOptionsErrors,
    ::testing::Values(
        BadOption{"MissingValue", {"--frames"}, "option --frames needs a value"},
        BadOption{"NotANumber", {"--seed", "abc"}, "option --seed: 'abc' is not a valid number"},
        BadOption{
            "TrailingText", {"--frames", "12x"}, "option --frames: '12x' is not a valid number"},
        BadOption{"Negative", {"--levels", "-1"}, "option --levels: must not be negative"},
        BadOption{"PageZero", {"--page", "0"}, "option --page: pages count from 1"},
        BadOption{"BadDelta",
                  {"--delta", "0"},
                  "option --delta: '0' is not a positive number of seconds"},
        BadOption{"InfiniteDelta",
                  {"--delta", "inf"},
                  "option --delta: 'inf' is not a positive number of seconds"},
        BadOption{"EmptyDataDir",
                  {"--data-dir", ""},
                  "option --data-dir: the directory must not be empty"},
        BadOption{"UnknownGl", {"--gl", "gles2"}, "option --gl: 'gles2' is neither core33 nor es3"},
        BadOption{
            "WindowWithoutX", {"--window", "1080"}, "option --window: '1080' is not WIDTHxHEIGHT"},
        BadOption{"WindowOfNoSize",
                  {"--window", "0x1920"},
                  "option --window: 0x1920: both sides must be at least 1"},
        BadOption{"ThreeInsets",
                  {"--safe-insets", "96,0,63"},
                  "option --safe-insets: '96,0,63' is not TOP,RIGHT,BOTTOM,LEFT"},
        BadOption{"FiveInsets",
                  {"--safe-insets", "1,2,3,4,5"},
                  "option --safe-insets: '4,5' is not a valid number"},
        BadOption{"NegativeInset",
                  {"--safe-insets", "96,0,-1,0"},
                  "option --safe-insets: '96,0,-1,0': insets must not be negative"}),
    [](const auto& row) { return std::string(row.param.name); });
