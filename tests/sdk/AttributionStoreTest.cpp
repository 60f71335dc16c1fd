#include "sdk/attribution/AttributionStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "tests/support/TempDirectory.h"

namespace sdk::attribution {
namespace {

using testing_support::TempDirectory;

Record Event(std::string session, std::string token, std::int64_t timeMs = 1000) {
    Record record;
    record.session = std::move(session);
    record.timeMs = timeMs;
    record.kind = RecordKind::Event;
    record.eventToken = std::move(token);
    return record;
}

Record Revenue(std::string session) {
    Record record;
    record.session = std::move(session);
    record.timeMs = 1766448000123;
    record.kind = RecordKind::AdRevenue;
    record.source = "mediation_sdk";
    record.revenue = 0.008;
    record.currency = "USD";
    record.network = "Local Test Network";
    record.unit = "0123456789abcdef";
    record.placement = "";
    return record;
}

TEST(AttributionStore, KeepsRecordsInOrderWithTheirFields) {
    TempDirectory directory;
    const auto file = directory.path() / "nested" / AttributionStore::kFileName;
    {
        AttributionStore store(file);
        Record start;
        start.session = "s1";
        start.kind = RecordKind::Start;
        start.appToken = "********wxyz";
        start.environment = "production";
        const std::int64_t first = store.Append(start);
        // Bound parameters: text that would break a statement built by concatenation.
        const std::int64_t second = store.Append(Event("s1", "a'); DROP TABLE records;--"));
        const std::int64_t third = store.Append(Revenue("s2"));
        EXPECT_LT(first, second);
        EXPECT_LT(second, third);
    }
    AttributionStore reopened(file);
    const std::vector<Record> records = reopened.Read();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, RecordKind::Start);
    EXPECT_EQ(records[0].appToken, "********wxyz");
    EXPECT_EQ(records[0].environment, "production");
    EXPECT_EQ(records[1].kind, RecordKind::Event);
    EXPECT_EQ(records[1].eventToken, "a'); DROP TABLE records;--");
    EXPECT_EQ(records[1].timeMs, 1000);
    EXPECT_EQ(records[2].kind, RecordKind::AdRevenue);
    EXPECT_EQ(records[2].session, "s2");
    EXPECT_DOUBLE_EQ(records[2].revenue, 0.008);
    EXPECT_EQ(records[2].network, "Local Test Network");
    EXPECT_EQ(records[2].unit, "0123456789abcdef");

    const std::vector<Record> first = reopened.Read("s1");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].eventToken, records[1].eventToken);
    EXPECT_TRUE(reopened.Read("nobody").empty());
    EXPECT_EQ(reopened.Count(), 3);
}

TEST(AttributionStore, JsonLinesCarryTheFieldsOfTheirKind) {
    Record start;
    start.id = 1;
    start.session = "s";
    start.timeMs = 1766448000123;
    start.kind = RecordKind::Start;
    start.appToken = "********wxyz";
    start.environment = "production";
    EXPECT_EQ(ToJsonLine(start),
              R"({"id":1,"session":"s","time":"2025-12-23T00:00:00.123Z","time_ms":1766448000123,)"
              R"("kind":"start","app_token":"********wxyz","environment":"production"})");

    Record event = Event("s", "ab\"c\n", 5);
    event.id = 2;
    EXPECT_EQ(ToJsonLine(event),
              R"({"id":2,"session":"s","time":"1970-01-01T00:00:00.005Z","time_ms":5,)"
              R"("kind":"event","event_token":"ab\"c\n"})");

    Record revenue = Revenue("s");
    revenue.id = 3;
    EXPECT_EQ(ToJsonLine(revenue),
              R"({"id":3,"session":"s","time":"2025-12-23T00:00:00.123Z","time_ms":1766448000123,)"
              R"("kind":"ad_revenue","source":"mediation_sdk","revenue":0.008,"currency":"USD",)"
              R"("network":"Local Test Network","unit":"0123456789abcdef","placement":""})");
}

TEST(AttributionStore, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    TempDirectory directory;
    const auto file = directory.path() / AttributionStore::kFileName;
    const std::string garbage(4096, 'x');
    std::ofstream(file, std::ios::binary) << garbage;

    engine::LogCapture log;
    AttributionStore store(file);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "moved aside"));
    EXPECT_EQ(store.Count(), 0);
    store.Append(Event("s", "tok123"));
    EXPECT_EQ(store.Count(), 1);

    int asideFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        if (entry.path().filename().string().find(".damaged-") == std::string::npos) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream kept;
        kept << in.rdbuf();
        if (kept.str() == garbage) ++asideFiles;
    }
    EXPECT_EQ(asideFiles, 1) << "the damaged file is kept, unchanged, beside the fresh one";
}

TEST(AttributionStore, UnwritablePlaceIsReportedWithTheFileName) {
    TempDirectory directory;
    const auto blocker = directory.path() / "not-a-directory";
    std::ofstream(blocker) << "a file where a directory should be";
    try {
        AttributionStore store(blocker / AttributionStore::kFileName);
        FAIL() << "opening a store under a file must fail";
    } catch (const engine::InvalidOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("not-a-directory"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace sdk::attribution
