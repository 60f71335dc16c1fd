// The attribution-log tool, run as a program on a store written by the SDK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/StoredSettings.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/attribution/AttributionStore.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDirectory.h"

namespace sdk::attribution {
namespace {

using testing_support::ProgramRun;
using testing_support::Quoted;

// Runs the tool with `arguments` (already quoted).
ProgramRun RunTool(const std::string& arguments) {
    return testing_support::RunProgram(std::string("'") + ATTRIBUTION_LOG + "' " + arguments);
}

class AttributionLogTool : public testing::Test {
protected:
    AttributionLogTool() {
        engine::StoredSettings::SetDataDirectory(directory.path());
        engine::World world;
        AttributionSdk& sdk = world.System<AttributionSdk>();
        sdk.Start({"abcdef123456", Environment::Production});
        sdk.TrackEvent("lvst01");
        sdk.TrackAdRevenue({"mediation_sdk", 0.008, "USD", "Local Test Network", "0011223344556677", ""});
        session = sdk.sessionId();
        engine::World other;
        AttributionSdk& second = other.System<AttributionSdk>();
        second.Start({"abcdef123456", Environment::Production});
        second.TrackEvent("lvend1");
    }
    ~AttributionLogTool() override { engine::StoredSettings::SetDataDirectory({}); }

    [[nodiscard]] std::string ExpectedLines(std::string_view onlySession = {}) const {
        std::string lines;
        for (const Record& record : AttributionStore(directory.path() / AttributionStore::kFileName).Read(onlySession)) {
            lines += ToJsonLine(record) + "\n";
        }
        return lines;
    }

    testing_support::TempDirectory directory;
    std::string session;
};

TEST_F(AttributionLogTool, ListsEveryRecordOrOneSessionAsJsonLines) {
    const ProgramRun all = RunTool("--data-dir " + Quoted(directory.path()));
    EXPECT_EQ(all.exitCode, 0) << all.out;
    EXPECT_EQ(all.out, ExpectedLines());
    EXPECT_NE(all.out.find(R"("kind":"ad_revenue","source":"mediation_sdk","revenue":0.008)"), std::string::npos);
    EXPECT_EQ(all.out.find("abcdef123456"), std::string::npos) << "the app token is listed masked";

    const ProgramRun one = RunTool("--file " + Quoted(directory.path() / AttributionStore::kFileName) + " --session " + session);
    EXPECT_EQ(one.exitCode, 0) << one.out;
    EXPECT_EQ(one.out, ExpectedLines(session));
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 3);
}

TEST_F(AttributionLogTool, ExportsToAFile) {
    const auto output = directory.path() / "export.jsonl";
    const ProgramRun run = RunTool("--data-dir " + Quoted(directory.path()) + " --output " + Quoted(output));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("5 records written"), std::string::npos) << run.out;
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), ExpectedLines());
}

TEST_F(AttributionLogTool, FailuresExitNonZeroWithAOneLineReason) {
    struct Case {
        std::string arguments;
        int exitCode;
        const char* message;
    };
    const testing_support::TempDirectory empty;
    for (const Case& c : {Case{"--data-dir " + Quoted(empty.path()), 1, "no such store"},
                          Case{"--bogus 1", 2, "unknown option '--bogus'"},
                          Case{"--session", 2, "option '--session' needs a value"},
                          Case{"--file a --data-dir b", 2, "not both"}}) {
        const ProgramRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << ": " << run.out;
    }
    EXPECT_TRUE(std::filesystem::is_empty(empty.path())) << "listing never creates a store";
}

}  // namespace
}  // namespace sdk::attribution
