/*
 * Drives the attribution SDK through an engine World and checks what ends up in its SQLite store.
 * The fixture points the static data directory at a temporary folder before a test calls Start,
 * and the tests read the file back over a separate connection instead of relying on the SDK's
 * counters alone. Further cases refuse bad calls, block the store's folder, kill the process and
 * lock the store from a second connection. Records that meet a lock wait inside the SDK in order,
 * and a later World frame writes them.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <limits>

#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/attribution/AttributionStore.h"
#include "tests/support/TempDirectory.h"

namespace sdk::attribution {
namespace {

// Stored as eight asterisks and the last four characters; the full text must turn up neither in
// the store nor in the log.
constexpr const char* kAppToken = "abcdef123456";

// Only the amount varies, so when a call is refused the amount is the reason.
AdRevenue Revenue(double amount) {
    return AdRevenue{"mediation_sdk",    amount,     "USD", "Local Test Network",
                     "0123456789abcdef", "level_end"};
}

class AttributionSdkTest : public testing::Test {
protected:
    AttributionSdkTest() { engine::StoredSettings::SetDataDirectory(directory.path()); }
    // Clears the static setting before `directory` goes away, so the next test does not inherit
    // this folder.
    ~AttributionSdkTest() override { engine::StoredSettings::SetDataDirectory({}); }

    // Opens a connection of its own on each call and so sees only what is committed. Opening
    // creates a missing store, so a check that no file exists has to come before the first call.
    [[nodiscard]] std::vector<Record> Stored() const {
        return AttributionStore(directory.path() / AttributionStore::kFileName).Read();
    }

    testing_support::TempDirectory directory;
};

TEST_F(AttributionSdkTest, SessionRecordsEveryTrackedCallInTheDataDirectory) {
    // Capturing begins before Start, so the messages of the start are searched for the token as
    // well.
    engine::LogCapture log;
    engine::World world;
    AttributionSdk& sdk = world.System<AttributionSdk>();
    sdk.Start({kAppToken, Environment::Production});
    ASSERT_TRUE(sdk.isStarted());
    EXPECT_EQ(sdk.storeFile(), directory.path() / AttributionStore::kFileName);
    EXPECT_EQ(sdk.sessionId().size(), 32u);
    sdk.TrackEvent("lvst01");
    sdk.TrackAdRevenue(Revenue(0.008));
    // The start counts as a record too: start, event and ad revenue make 3.
    EXPECT_EQ(sdk.trackedCount(), 3);

    const std::vector<Record> records = Stored();
    ASSERT_EQ(records.size(), 3u);
    for (const Record& record : records) EXPECT_EQ(record.session, sdk.sessionId());
    EXPECT_EQ(records[0].kind, RecordKind::Start);
    EXPECT_EQ(records[0].appToken, "********3456") << "the app token is stored masked";
    EXPECT_EQ(records[0].environment, "production");
    EXPECT_EQ(records[1].eventToken, "lvst01");
    EXPECT_EQ(records[2].kind, RecordKind::AdRevenue);
    EXPECT_EQ(records[2].source, "mediation_sdk");
    EXPECT_EQ(records[2].placement, "level_end");
    // A time in seconds would be about a thousand times smaller and fail this bound.
    EXPECT_GT(records[2].timeMs, 1700000000000) << "wall-clock milliseconds";
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.message.find(kAppToken), std::string::npos) << line.message;
    }

    // A second session appends to the same store.
    engine::World later;
    AttributionSdk& next = later.System<AttributionSdk>();
    next.Start({kAppToken, Environment::Sandbox});
    EXPECT_NE(next.sessionId(), sdk.sessionId());
    // Three records of the first session and the second session's start, although the first SDK
    // still has the store open.
    EXPECT_EQ(Stored().size(), 4u);
    EXPECT_EQ(Stored().back().environment, "sandbox");
}

TEST_F(AttributionSdkTest, RefusedCallsWarnAndRecordNothing) {
    engine::World world;
    AttributionSdk& sdk = world.System<AttributionSdk>();
    engine::LogCapture log;
    sdk.TrackEvent("lvst01");
    sdk.TrackAdRevenue(Revenue(0.01));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "not started"), 2);
    // Refused calls must not even create the file. This has to stand before Stored(), which would
    // create it.
    EXPECT_FALSE(std::filesystem::exists(directory.path() / AttributionStore::kFileName));

    // An empty token brings a warning but still starts the session, as the "already started"
    // answer to the next call shows.
    sdk.Start({"", Environment::Production});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "empty app token"));
    sdk.Start({kAppToken, Environment::Production});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "already started"));
    sdk.TrackEvent("");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "empty event token"));
    // Negative, not a number and infinite: each is refused with the same warning, hence the count
    // of 3.
    for (double bad : {-0.5, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        sdk.TrackAdRevenue(Revenue(bad));
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is not a finite amount"), 3);
    const std::vector<Record> records = Stored();
    ASSERT_EQ(records.size(), 1u) << "only the start";
    // The empty token shows that the record comes from the first Start and that the second one
    // changed nothing.
    EXPECT_EQ(records[0].appToken, "");
}

TEST_F(AttributionSdkTest, StoreThatCannotBeOpenedLeavesTheSdkStoppedWithAnError) {
    const auto blocker = directory.path() / "blocked";
    // A regular file in the directory's place stops root as well, which missing write permission
    // would not.
    std::ofstream(blocker) << "a file where the data directory should be";
    engine::StoredSettings::SetDataDirectory(blocker);
    engine::World world;
    AttributionSdk& sdk = world.System<AttributionSdk>();
    engine::LogCapture log;
    // The failure to open must end in an error message and a stopped SDK; an exception leaving
    // Start would fail the test here.
    sdk.Start({kAppToken, Environment::Production});
    EXPECT_FALSE(sdk.isStarted());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not started"));
    sdk.TrackEvent("lvst01");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "not started"));
}

// A child process tracks and is killed at once, without any shutdown: every record it tracked
// must be in the store.
TEST_F(AttributionSdkTest, EveryRecordSurvivesTheProcessBeingKilledRightAfterTracking) {
    constexpr int kEvents = 40;
    // The fork comes before any world exists, so the child opens a SQLite connection of its own. A
    // connection must not be carried across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // An exception must not leave this block, or the child would go on running the test
        // program as a second copy.
        try {
            engine::World world;
            AttributionSdk& sdk = world.System<AttributionSdk>();
            sdk.Start({kAppToken, Environment::Production});
            for (int i = 0; i < kEvents; ++i) sdk.TrackEvent("ev" + std::to_string(1000 + i));
            sdk.TrackAdRevenue(Revenue(0.008));
            // SIGKILL cannot be caught, so no destructor runs and nothing gets flushed or closed.
            std::raise(SIGKILL);
        } catch (...) {
        }
        // Reached only if the signal did not end the child. _exit skips the exit handlers and
        // output buffers inherited from the parent, and the normal exit fails the WIFSIGNALED
        // check.
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die by the signal, not exit";
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    const std::vector<Record> records = Stored();
    // 40 events, the start before them and the ad revenue after them: 42.
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kEvents + 2));
    EXPECT_EQ(records.front().kind, RecordKind::Start);
    for (int i = 0; i < kEvents; ++i) {
        // Index 0 is the start, so event i sits at i + 1: "ev1000" at 1 and "ev1039" at 40.
        EXPECT_EQ(records[static_cast<std::size_t>(i + 1)].eventToken,
                  "ev" + std::to_string(1000 + i));
    }
    EXPECT_EQ(records.back().kind, RecordKind::AdRevenue);
    EXPECT_DOUBLE_EQ(records.back().revenue, 0.008);
}

// A second connection to the store that holds its write lock until it lets go.
class OtherWriter {
public:
    // `begin` must be a statement that takes the write lock at once; a plain BEGIN would lock
    // nothing until its first write.
    OtherWriter(const std::filesystem::path& file, const char* begin) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &_db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(_db, begin, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(_db);
    }
    // Closing rolls back a transaction that is still open, so the lock ends here even if LetGo was
    // not called.
    ~OtherWriter() { sqlite3_close(_db); }
    void LetGo() { EXPECT_EQ(sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }

private:
    sqlite3* _db = nullptr;
};

class AttributionSdkLocked : public AttributionSdkTest,
                             public testing::WithParamInterface<const char*> {};

TEST_P(AttributionSdkLocked,
       RecordsTrackedWhileAnotherWriterHoldsTheStoreAreKeptAndWrittenInOrderOnceItIsFree) {
    engine::World world;
    AttributionSdk& sdk = world.System<AttributionSdk>();
    // Starts before the lock is taken, so the start record is written at once and is the 1 in
    // trackedCount below.
    sdk.Start({kAppToken, Environment::Production});
    OtherWriter other(sdk.storeFile(), GetParam());
    engine::LogCapture log;
    sdk.TrackEvent("ev0001");
    sdk.TrackAdRevenue(Revenue(0.008));
    sdk.TrackEvent("ev0002");
    EXPECT_EQ(sdk.pendingCount(), 3u) << "kept, not dropped";
    EXPECT_EQ(sdk.trackedCount(), 1);
    for (int i = 0; i < 5; ++i) world.RunFrame(1.f / 60.f);  // each frame tries once more
    EXPECT_EQ(sdk.pendingCount(), 3u);
    // Three tracked calls and five frames all met the lock, yet only one warning may come of it.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "held by another writer"), 1) << "said once";
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);

    other.LetGo();
    // A single frame must write all three waiting records: 1 + 3 = 4 tracked.
    world.RunFrame(1.f / 60.f);
    EXPECT_EQ(sdk.pendingCount(), 0u);
    EXPECT_EQ(sdk.trackedCount(), 4);
    const std::vector<Record> records = Stored();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].eventToken, "ev0001");
    EXPECT_EQ(records[2].kind, RecordKind::AdRevenue);
    EXPECT_EQ(records[3].eventToken, "ev0002");
    sdk.TrackEvent("ev0003");
    EXPECT_EQ(sdk.pendingCount(), 0u) << "a free store is written at once again";
}

INSTANTIATE_TEST_SUITE_P(Locks, AttributionSdkLocked,
                         testing::Values("BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"),
                         [](const testing::TestParamInfo<const char*>& row) {
                             // Cuts off "BEGIN ", giving "IMMEDIATE" or "EXCLUSIVE", because a
                             // test name may not contain a space.
                             return std::string(row.param).substr(6);
                         });

TEST_F(AttributionSdkTest, AStoreThatIsLockedWhenTheSessionStartsStillStartsIt) {
    {
        // Closed again at the end of the block, so Start meets a finished store and only its first
        // record has to wait for the lock.
        AttributionStore first(directory.path() /
                               AttributionStore::kFileName);  // an existing store
    }
    OtherWriter other(directory.path() / AttributionStore::kFileName, "BEGIN IMMEDIATE");
    engine::World world;
    AttributionSdk& sdk = world.System<AttributionSdk>();
    sdk.Start({kAppToken, Environment::Production});
    ASSERT_TRUE(sdk.isStarted());
    EXPECT_EQ(sdk.pendingCount(), 1u) << "the start record waits";
    other.LetGo();
    world.RunFrame(1.f / 60.f);
    EXPECT_EQ(Stored().size(), 1u);
}

}  // namespace
}  // namespace sdk::attribution
