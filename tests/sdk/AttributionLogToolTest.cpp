// The attribution-log tool, run as a program on a store written by the SDK.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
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

using testing_support::RunProgram;

// The shell command that runs the tool with `arguments` (already quoted).
std::string ToolCommand(const std::string& arguments) {
    // The single quotes keep the program's path one shell word even if it holds spaces.
    // `arguments` is pasted in as it stands, so callers must quote the paths in it themselves.
    return std::string("'") + ATTRIBUTION_LOG + "' " + arguments;
}

// Runs the tool as the test's own user. Tests that need another user or a shell around the tool
// combine ToolCommand and RunProgram instead.
ProgramRun RunTool(const std::string& arguments) {
    return RunProgram(ToolCommand(arguments));
}

// Each test starts with a store of two sessions: the first with a start, an event and an ad
// revenue, the second with a start and an event. The counts of 5 and 3 records expected below
// follow from this, so a change here must change them too.
class AttributionLogTool : public testing::Test {
protected:
    AttributionLogTool() {
        // Must come before Start, because the SDK places its store file in this directory.
        engine::StoredSettings::SetDataDirectory(directory.path());
        // Both worlds are local to the constructor and are gone when a test body runs. The
        // closed-store case below copies only the main file and so depends on nothing being left
        // in the write-ahead log.
        engine::World world;
        AttributionSdk& sdk = world.System<AttributionSdk>();
        sdk.Start({"abcdef123456", Environment::Production});
        sdk.TrackEvent("lvst01");
        sdk.TrackAdRevenue(
            {"mediation_sdk", 0.008, "USD", "Local Test Network", "0011223344556677", ""});
        session = sdk.sessionId();
        // A second world has an SDK, and so a session, of its own. Without these two records, a
        // tool that ignored --session would still pass.
        engine::World other;
        AttributionSdk& second = other.System<AttributionSdk>();
        second.Start({"abcdef123456", Environment::Production});
        second.TrackEvent("lvend1");
    }
    // The data directory is a static setting that outlives the fixture. It is cleared before the
    // `directory` member is destroyed, so later tests in this process do not inherit its path.
    ~AttributionLogTool() override { engine::StoredSettings::SetDataDirectory({}); }

    // Reads the store again in this process and formats it with ToJsonLine, since session ids and
    // times differ from run to run and cannot be written out as fixed text. Without an argument it
    // covers all sessions.
    [[nodiscard]] std::string ExpectedLines(std::string_view onlySession = {}) const {
        std::string lines;
        for (const Record& record :
             AttributionStore(directory.path() / AttributionStore::kFileName).Read(onlySession)) {
            // The last line ends with a newline too, so the number of newlines equals the number
            // of records.
            lines += ToJsonLine(record) + "\n";
        }
        return lines;
    }

    testing_support::TempDirectory directory;
    // Id of the first session, the one with three records.
    std::string session;
};

TEST_F(AttributionLogTool, ListsEveryRecordOrOneSessionAsJsonLines) {
    const ProgramRun all = RunTool("--data-dir " + Quoted(directory.path()));
    EXPECT_EQ(all.exitCode, 0) << all.out;
    // Comparing the whole text also catches extra lines, missing records and a changed order.
    EXPECT_EQ(all.out, ExpectedLines());
    // ExpectedLines depends on ToJsonLine, so a field renamed there could change both sides alike.
    // This literal pins the names and the number format by itself.
    EXPECT_NE(all.out.find(R"("kind":"ad_revenue","source":"mediation_sdk","revenue":0.008)"),
              std::string::npos);
    EXPECT_EQ(all.out.find("abcdef123456"), std::string::npos) << "the app token is listed masked";

    const ProgramRun one =
        RunTool("--file " + Quoted(directory.path() / AttributionStore::kFileName) + " --session " +
                session);
    EXPECT_EQ(one.exitCode, 0) << one.out;
    EXPECT_EQ(one.out, ExpectedLines(session));
    // The start, the event and the ad revenue of the first session; the second session's two
    // records are filtered out.
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 3);
}

TEST_F(AttributionLogTool, ExportsToAFile) {
    const auto output = directory.path() / "export.jsonl";
    const ProgramRun run =
        RunTool("--data-dir " + Quoted(directory.path()) + " --output " + Quoted(output));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // Three records of the first session and two of the second.
    EXPECT_NE(run.out.find("5 records written"), std::string::npos) << run.out;
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), ExpectedLines());
}

// Exit code 1 stands for a store that cannot be read, 2 for a command line that makes no sense.
TEST_F(AttributionLogTool, FailuresExitNonZeroWithAOneLineReason) {
    struct Case {
        std::string arguments;
        int exitCode;
        const char* message;
    };
    // The folder exists but holds no store, so the first case fails on the missing file and not on
    // a missing folder.
    const testing_support::TempDirectory empty;
    for (const Case& c : {Case{"--data-dir " + Quoted(empty.path()), 1, "no such store"},
                          Case{"--bogus 1", 2, "unknown option '--bogus'"},
                          Case{"--session", 2, "option '--session' needs a value"},
                          Case{"--file a --data-dir b", 2, "not both"}}) {
        const ProgramRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << ": " << run.out;
    }
    // SQLite's default way of opening creates a missing file, which would show up here as a new
    // entry.
    EXPECT_TRUE(std::filesystem::is_empty(empty.path())) << "listing never creates a store";
}

// Runs `command` as a user who may read the store but not write its folder (root writes
// everywhere, so under root the tool runs as "nobody").
std::string AsReader(const std::string& command) {
    // The supplementary groups are dropped as well, because root's groups could otherwise still
    // grant access to the folder.
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " + command
                          : command;
}

// A store folder that the tool may read but not change: its files readable by all, the folder
// itself without write permission.
void MakeReadOnly(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::permissions(entry.path(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    // The execute bits stay on: without them a folder's files cannot be opened by name, even when
    // the files themselves are readable.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
}

TEST_F(AttributionLogTool, ReadsAStoreInAReadOnlyFolderWithOrWithoutRecordsStillInItsLog) {
    namespace fs = std::filesystem;
    // Taken before the second case appends to the same store; that case has to read its expected
    // lines anew.
    const std::string expected = ExpectedLines();
    const fs::path store = directory.path() / AttributionStore::kFileName;
    {
        // Closed: everything is in the store file itself.
        testing_support::TempDirectory parent;
        fs::permissions(parent.path(), fs::perms::all);  // "nobody" must reach the folder below
        const fs::path folder = parent.path() / "closed";
        fs::create_directory(folder);
        fs::copy_file(store, folder / AttributionStore::kFileName);
        MakeReadOnly(folder);
        const ProgramRun run = RunProgram(AsReader(ToolCommand("--data-dir " + Quoted(folder))));
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.out, expected);
        // The one entry is the store itself. SQLite normally puts -wal and -shm files beside a
        // store in write-ahead mode when it opens it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1)
            << "nothing made there";
        // Entries can be removed only from a folder with write permission, so it is given back
        // before the temporary directory is cleaned up.
        fs::permissions(folder, fs::perms::all);
    }
    {
        // Copied while the game writes: the newest records are still in the write-ahead log.
        AttributionStore writer(store);
        Record record;
        record.session = "live";
        record.eventToken = "inlog1";
        // `writer` stays open until the block ends. Closing the last connection would move the log
        // into the main file and delete it, leaving no -wal file to copy.
        writer.Append(record);
        testing_support::TempDirectory parent;
        fs::permissions(parent.path(), fs::perms::all);
        const fs::path folder = parent.path() / "live";
        fs::create_directory(folder);
        // The -shm index is left out on purpose: the tool has to read the log without one, in a
        // folder where none can be made.
        for (const char* suffix : {"", "-wal"}) {
            fs::copy_file(store.string() + suffix,
                          folder / (std::string(AttributionStore::kFileName) + suffix));
        }
        MakeReadOnly(folder);
        const ProgramRun run = RunProgram(AsReader(ToolCommand("--data-dir " + Quoted(folder))));
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.out, ExpectedLines());
        EXPECT_NE(run.out.find("inlog1"), std::string::npos)
            << "the record in the log is listed: " << run.out;
        fs::permissions(folder, fs::perms::all);
    }
}

// A full disk: a small tmpfs holding the store and a filler, where this machine lets the test
// mount one in a namespace of its own, else the same lack of room made by a file-size limit of 0
// (every write fails, as on a full disk).
TEST_F(AttributionLogTool, ReadsAStoreOnAFullDisk) {
    const std::string expected = ExpectedLines();
    const std::filesystem::path store = directory.path() / AttributionStore::kFileName;
    const testing_support::TempDirectory mountPoint;
    // The store is copied before the filler takes the remaining room. Filling ends in a write
    // error, hence the `true` that lets the chain go on. The single quotes from ToolCommand are
    // plain characters inside the double quotes and take effect only in the inner shell.
    const std::string onTmpfs =
        "unshare --mount sh -c \"mount -t tmpfs -o size=256k tmpfs " + Quoted(mountPoint.path()) +
        " && cp " + Quoted(store) + " " + Quoted(mountPoint.path()) + " && (cat /dev/zero > " +
        Quoted(mountPoint.path() / "filler") + " 2>/dev/null; true) && df " +
        Quoted(mountPoint.path()) + " >&2 && " +
        ToolCommand("--data-dir " + Quoted(mountPoint.path())) + "\"";
    // A trial mount decides which way to go. It needs no unmounting, since it vanishes with its
    // namespace when the shell exits.
    const bool canMount = RunProgram("unshare --mount sh -c 'mount -t tmpfs -o size=64k tmpfs " +
                                     Quoted(mountPoint.path()) + "'")
                              .exitCode == 0;
    // In the fallback, ignoring XFSZ makes a write beyond the limit fail with an error instead of
    // killing the process; the tool inherits the ignored signal.
    const ProgramRun run =
        canMount ? RunProgram(onTmpfs)
                 : RunProgram("sh -c \"trap '' XFSZ; ulimit -f 0; " +
                              ToolCommand("--data-dir " + Quoted(directory.path())) + "\"");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // Searched for rather than compared, because the output of df is captured along with the
    // listing.
    EXPECT_NE(run.out.find(expected), std::string::npos)
        << (canMount ? "tmpfs: " : "file-size limit: ") << run.out;
    if (canMount) {
        EXPECT_NE(run.out.find("100%"), std::string::npos) << "the disk was full: " << run.out;
    }
}

// Files that are no store, or not yet one: the tool reads what there is or says exactly why not.
TEST_F(AttributionLogTool, AStoreWithoutItsSchemaIsEmptyAndOtherFilesAreNamedForWhatTheyAre) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        int exitCode;
        const char* message;
    };
    // The returned function keeps only the pointer, which is fine for the string literals passed
    // below. A failed ASSERT leaves this function but not the test.
    const auto withSql = [](const char* sql) {
        return [sql](const std::filesystem::path& file) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        };
    };
    // A file that merely has no records yet gives exit code 0, anything that is not a usable store
    // gives 1. The newer build's file has no records table either, so its message also shows that
    // the version is checked before the tables.
    const Case cases[] = {
        {"an empty file (the game stopped before its schema)",
         [](const auto& file) { std::ofstream{file}; }, 0, "holds no records yet"},
        {"a database with no tables yet", withSql("PRAGMA user_version = 0; VACUUM"), 0,
         "holds no records yet"},
        {"another program's database", withSql("CREATE TABLE scores (name TEXT)"), 1,
         "not an attribution store (it has no records table)"},
        {"a newer build's store", withSql("PRAGMA user_version = 7"), 1,
         "schema version 7 is newer than 1"},
        {"not a database", [](const auto& file) { std::ofstream{file} << std::string(4096, 'x'); },
         1, "file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so no file left by one case can affect the next.
        const testing_support::TempDirectory folder;
        const auto file = folder.path() / AttributionStore::kFileName;
        c.make(file);
        const ProgramRun run = RunTool("--file " + Quoted(file));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        // Every JSON line begins with these two characters, so their absence means that no record
        // was printed.
        EXPECT_EQ(run.out.find("{\""), std::string::npos) << "no records: " << run.out;
    }
}

}  // namespace
}  // namespace sdk::attribution
