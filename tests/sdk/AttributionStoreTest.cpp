/*
 * Tests the SQLite record store by itself, without the SDK: the order and fields of records after
 * reopening, the JSON line for each kind, recovery from damage and a place that cannot be written.
 * The damage tests overwrite the file, or the one page that holds a given token, and check that
 * readable records move to a fresh store while the damaged file is kept beside it. The records
 * must be in the main file before a page is damaged, so the tests first close the store or empty
 * its write-ahead log.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "sdk/attribution/AttributionStore.h"
#include "tests/support/TempDirectory.h"

namespace sdk::attribution {
namespace {

using testing_support::TempDirectory;

// A fixed default time instead of the clock keeps the expected values exact.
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
    // This is 2025-12-23T00:00:00.123Z; the odd 123 milliseconds show whether the fraction of a
    // second survives formatting.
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
    // The folder "nested" does not exist yet, so opening the store has to create it.
    const auto file = directory.path() / "nested" / AttributionStore::kFileName;
    {
        AttributionStore store(file);
        Record start;
        start.session = "s1";
        start.kind = RecordKind::Start;
        start.appToken = "********wxyz";
        start.environment = "production";
        // Append returns a number that grows with each record, across sessions too, as the
        // comparisons below check.
        const std::int64_t first = store.Append(start);
        // Bound parameters: text that would break a statement built by concatenation.
        const std::int64_t second = store.Append(Event("s1", "a'); DROP TABLE records;--"));
        const std::int64_t third = store.Append(Revenue("s2"));
        EXPECT_LT(first, second);
        EXPECT_LT(second, third);
    }
    // The first store is closed by now, so everything read here comes from the disk and not from
    // the memory of the connection that wrote it.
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

    // Two of the three records belong to "s1". The filter keeps their order, and an unknown
    // session gives an empty list rather than an error.
    const std::vector<Record> first = reopened.Read("s1");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].eventToken, records[1].eventToken);
    EXPECT_TRUE(reopened.Read("nobody").empty());
    EXPECT_EQ(reopened.Count(), 3);
}

TEST(AttributionStore, JsonLinesCarryTheFieldsOfTheirKind) {
    Record start;
    // The id is set by hand because ToJsonLine formats a bare record and needs no store.
    start.id = 1;
    start.session = "s";
    start.timeMs = 1766448000123;
    start.kind = RecordKind::Start;
    start.appToken = "********wxyz";
    start.environment = "production";
    // Comparing the full text pins the order of the fields as well. The readable time is derived
    // from time_ms: 1766448000 whole seconds and 123 milliseconds.
    EXPECT_EQ(ToJsonLine(start),
              R"({"id":1,"session":"s","time":"2025-12-23T00:00:00.123Z","time_ms":1766448000123,)"
              R"("kind":"start","app_token":"********wxyz","environment":"production"})");

    // The quote would end the JSON string early and the newline would split the record over two
    // lines, so both must be escaped.
    Record event = Event("s", "ab\"c\n", 5);
    event.id = 2;
    // In the raw string the backslashes are literal characters of the output. 5 ms must be padded
    // to ".005", not written as ".5".
    EXPECT_EQ(ToJsonLine(event),
              R"({"id":2,"session":"s","time":"1970-01-01T00:00:00.005Z","time_ms":5,)"
              R"("kind":"event","event_token":"ab\"c\n"})");

    Record revenue = Revenue("s");
    revenue.id = 3;
    // The amount must appear as 0.008, without the digits of its binary approximation, and fields
    // of other kinds, such as event_token, are left out.
    EXPECT_EQ(ToJsonLine(revenue),
              R"({"id":3,"session":"s","time":"2025-12-23T00:00:00.123Z","time_ms":1766448000123,)"
              R"("kind":"ad_revenue","source":"mediation_sdk","revenue":0.008,"currency":"USD",)"
              R"("network":"Local Test Network","unit":"0123456789abcdef","placement":""})");
}

TEST(AttributionStore, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    TempDirectory directory;
    const auto file = directory.path() / AttributionStore::kFileName;
    // A SQLite file starts with a fixed header text, so a file of nothing but 'x' is not
    // recognised as a database at all.
    const std::string garbage(4096, 'x');
    std::ofstream(file, std::ios::binary) << garbage;

    engine::LogCapture log;
    AttributionStore store(file);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "moved aside"));
    // The constructor does not throw on such a file: the store is usable at once, and empty.
    EXPECT_EQ(store.Count(), 0);
    store.Append(Event("s", "tok123"));
    EXPECT_EQ(store.Count(), 1);

    int asideFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        if (entry.path().filename().string().find(".damaged-") == std::string::npos) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream kept;
        kept << in.rdbuf();
        // Counted by content, so a moved file that was cut short or altered on the way does not
        // count.
        if (kept.str() == garbage) ++asideFiles;
    }
    EXPECT_EQ(asideFiles, 1) << "the damaged file is kept, unchanged, beside the fresh one";
}

// Overwrites, in the store file, the whole page that holds `text` with garbage, as a failing disk
// would; returns the page's number (from 1).
std::size_t CorruptPageHolding(const std::filesystem::path& file, std::string_view text) {
    // Opened for reading and writing without truncation, so all pages but the chosen one keep
    // their bytes.
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    std::stringstream bytes;
    bytes << io.rdbuf();
    const std::string image = bytes.str();
    const auto byteAt = [&image](std::size_t i) {
        // Without the step through unsigned char, a byte above 127 could be negative and turn into
        // a huge size.
        return static_cast<std::size_t>(static_cast<unsigned char>(image[i]));
    };
    // SQLite keeps its page size in bytes 16 and 17 of the file, high byte first: 0x10 and 0x00
    // give 4096.
    const std::size_t pageSize = (byteAt(16) << 8) | byteAt(17);
    const std::size_t at = image.find(text);
    EXPECT_NE(at, std::string::npos) << text << " is not in the file";
    // With 4096-byte pages, text at offset 10000 lies on page index 2; bytes 8192 to 12287 are
    // overwritten and 3 is returned.
    const std::size_t page = at / pageSize;
    EXPECT_GT(page, 0u) << "the first page holds the schema, not records";
    // The seek picks the page and is also required when a file stream changes from reading to
    // writing.
    io.seekp(static_cast<std::streamoff>(page * pageSize));
    const std::string garbage(pageSize, '\xa5');
    io.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    return page + 1;
}

// Starting at 10000 gives all numbers used here five digits, from "token-10000" to "token-11502".
// Text order therefore equals number order, and no token is part of another, so a search cannot
// hit the wrong one.
std::string Token(int n) {
    return engine::Str("token-", 10000 + n);
}

// The tokens of `records`, in order.
std::vector<std::string> Tokens(const std::vector<Record>& records) {
    std::vector<std::string> tokens;
    for (const Record& record : records) tokens.push_back(record.eventToken);
    return tokens;
}

// Lists the damaged main files only. Their -wal and -shm companions are skipped, so one recovery
// counts as one file.
std::vector<std::filesystem::path> AsideFiles(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".damaged-") != std::string::npos && !name.ends_with("-wal") &&
            !name.ends_with("-shm")) {
            aside.push_back(entry.path());
        }
    }
    return aside;
}

constexpr int kRecords = 1500;  // some thirty pages of records

// After a damaged page: every record on the other pages is in the fresh store, in order, and
// what was recorded after the damage ends it (`expectedTail`).
void ExpectRecoveredAroundTheDamagedPage(const std::filesystem::path& directory,
                                         const AttributionStore& store,
                                         const engine::LogCapture& log,
                                         const std::vector<std::string>& expectedTail) {
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "damaged")) << "the damage is reported";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "readable record(s)"));
    const std::vector<std::string> tokens = Tokens(store.Read());
    // The binary search below gives right answers only on sorted tokens, so this check belongs
    // before it.
    EXPECT_TRUE(std::is_sorted(tokens.begin(), tokens.end())) << "records keep their order";
    // What is lost is one run of records, those of the damaged page (a 4 KiB page holds about a
    // hundred of these); every record on a sound page is kept.
    std::vector<int> lost;
    // Looks only for the original tokens 0 to 1499; whatever was added later is judged by
    // `expectedTail`.
    for (int i = 0; i < kRecords; ++i) {
        if (!std::binary_search(tokens.begin(), tokens.end(), Token(i))) lost.push_back(i);
    }
    // Has to stop here on an empty list, since front() and back() below need at least one element.
    ASSERT_FALSE(lost.empty()) << "the damaged page's records cannot be read";
    EXPECT_LE(lost.size(), 120u);
    // A run without gaps is as long as its span: losing 700 to 760 gives 760 - 700 + 1 = 61
    // records. A second gap elsewhere would make the span larger than the count.
    EXPECT_EQ(lost.back() - lost.front() + 1, static_cast<int>(lost.size()))
        << "only one page's run is lost";
    // Keeps the iterator arithmetic below from reaching back before the first token.
    ASSERT_GE(tokens.size(), expectedTail.size());
    EXPECT_EQ(std::vector<std::string>(
                  tokens.end() - static_cast<std::ptrdiff_t>(expectedTail.size()), tokens.end()),
              expectedTail);
    EXPECT_EQ(AsideFiles(directory).size(), 1u) << "the damaged file is kept beside the fresh one";
}

// The damaged page holds the first records, some in the middle, or the newest ones.
TEST(AttributionStore, APageDamagedBeforeTheStoreOpensIsRecoveredAroundAndRecordingGoesOn) {
    for (const int damaged : {0, kRecords / 2, kRecords - 1}) {
        SCOPED_TRACE(damaged);
        TempDirectory directory;
        const auto file = directory.path() / AttributionStore::kFileName;
        {
            AttributionStore store(file);
            // The store closes at the end of this block, which moves the records from the log into
            // the main file, where the damage is then done.
            for (int i = 0; i < kRecords; ++i) store.Append(Event("s1", Token(i)));
        }
        CorruptPageHolding(file, Token(damaged));

        engine::LogCapture log;
        AttributionStore store(file);
        // Recovery must leave a store that takes new records, and this one has to come after all
        // the recovered ones.
        store.Append(Event("s2", Token(kRecords)));
        std::vector<std::string> tail = {Token(kRecords - 1), Token(kRecords)};
        // With the newest page damaged, Token(1499) is lost with it, so only the newly added token
        // can be expected at the end.
        if (damaged == kRecords - 1) tail.erase(tail.begin());
        ExpectRecoveredAroundTheDamagedPage(directory.path(), store, log, tail);
        const std::vector<std::string> tokens = Tokens(store.Read());
        EXPECT_EQ(std::count(tokens.begin(), tokens.end(), Token(damaged)), 0);
        // Both sides are true or false together: the list still begins with Token(0) unless the
        // first page was the damaged one.
        EXPECT_EQ(tokens.front() == Token(0), damaged != 0);

        // The next run opens the fresh store without complaint.
        engine::LogCapture next;
        EXPECT_EQ(AttributionStore(file).Count(), static_cast<std::int64_t>(tokens.size()));
        // A warning here would mean that the fresh store had inherited damage or was being
        // recovered a second time.
        EXPECT_EQ(next.Count(engine::LogLevel::Warning), 0);
    }
}

TEST(AttributionStore, APageDamagedWhileTheStoreIsOpenIsRecoveredAtTheNextWrite) {
    TempDirectory directory;
    const auto file = directory.path() / AttributionStore::kFileName;
    AttributionStore store(file);
    // `store` stays open from here to the end of the test, so the damage happens behind its back.
    for (int i = 0; i < kRecords; ++i) store.Append(Event("s1", Token(i)));
    {
        // Another writer moves everything into the main file, so the store reads its pages
        // from the disk again at its next write.
        AttributionStore other(file);
        // A change made by another connection makes `store` drop its cached pages, which would
        // otherwise hide the damage.
        other.Append(Event("s1", Token(kRecords)));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // Copies the log into the main file and empties it. Otherwise a newer copy of the page in
        // the log would be read in place of the damaged one.
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The page that the next record goes to.
    CorruptPageHolding(file, Token(kRecords));

    engine::LogCapture log;
    // This write runs into the damaged page. The record that triggers the recovery must itself end
    // up in the fresh store, as the expected tail demands.
    store.Append(Event("s2", Token(kRecords + 1)));
    store.Append(Event("s2", Token(kRecords + 2)));
    ExpectRecoveredAroundTheDamagedPage(directory.path(), store, log,
                                        {Token(kRecords + 1), Token(kRecords + 2)});
    // The damage hit the newest page, so the oldest record must still be there.
    EXPECT_EQ(Tokens(store.Read()).front(), Token(0));
}

TEST(AttributionStore, UnwritablePlaceIsReportedWithTheFileName) {
    TempDirectory directory;
    const auto blocker = directory.path() / "not-a-directory";
    std::ofstream(blocker) << "a file where a directory should be";
    try {
        AttributionStore store(blocker / AttributionStore::kFileName);
        // Reached only if the constructor did not throw. An exception of another type is not
        // caught below and fails the test as well.
        FAIL() << "opening a store under a file must fail";
    } catch (const engine::InvalidOperationError& error) {
        // The message has to name the path, so that whoever reads it can tell which place could
        // not be used.
        EXPECT_NE(std::string(error.what()).find("not-a-directory"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace sdk::attribution
