#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"
#include "tests/support/TempDirectory.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using engine::StoredSettings;
namespace fs = std::filesystem;

// Another process holds the file's write lock (in the file's own journal mode: with a rollback
// journal no one may read it either) from the moment this is made until `seconds` pass or it is
// released; the child then commits and ends.
class LockHolder {
public:
    LockHolder(const fs::path& file, double seconds) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
        _pid = fork();
        if (_pid < 0) throw std::runtime_error("fork");
        if (_pid == 0) {
            close(release[1]);
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            (void)!write(ready[1], "x", 1);
            pollfd released{release[0], POLLIN, 0};
            poll(&released, 1, static_cast<int>(seconds * 1000));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(release[0]);
        _release = release[1];
        char byte = 0;
        const bool locked = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        close(ready[1]);
        if (!locked) throw std::runtime_error("the lock holder did not start");
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Lets go of the lock and waits for the child to end.
    void Release() {
        if (_pid <= 0) return;
        close(_release);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    int _release = -1;
};

// Writes the settings file back in a rollback journal, as a game older than the write-ahead log
// left it.
void UseRollbackJournal(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

int FilesMovedAside(const fs::path& directory) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        count += entry.path().filename().string().starts_with("settings.sqlite3.damaged-");
    }
    return count;
}

class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { StoredSettings::SetDataDirectory(_dir.path()); }
    void TearDown() override {
        StoredSettings::Close();
        StoredSettings::SetDataDirectory({});
    }
    [[nodiscard]] fs::path file() const { return _dir.path() / "settings.sqlite3"; }

    // Runs `body` in a child process and waits for it; the child never returns to the test.
    static void InChild(const std::function<void()>& body) {
        StoredSettings::Close();  // the child must not share an open connection
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }

    testing_support::TempDirectory _dir;
};

TEST_F(StoredSettingsTest, RoundTripsThroughAReopen) {
    EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex", -7), -7);
    EXPECT_FALSE(StoredSettings::HasKey("PrototypeLevelIndex"));
    StoredSettings::SetInt("PrototypeLevelIndex", 12);
    StoredSettings::SetInt("PrototypeLevelCompleteCount", INT32_MIN);
    StoredSettings::SetInt("PrototypeLevelIndex", INT32_MAX);  // overwrite
    StoredSettings::SetInt("Gone", 3);
    StoredSettings::DeleteKey("Gone");
    StoredSettings::SetInt("it's'; DROP TABLE settings; --", 5);  // keys are data, not SQL
    StoredSettings::Close();

    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex"), INT32_MAX);
    EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelCompleteCount"), INT32_MIN);
    EXPECT_FALSE(StoredSettings::HasKey("Gone"));
    EXPECT_EQ(StoredSettings::GetInt("it's'; DROP TABLE settings; --"), 5);

    StoredSettings::DeleteAll();
    StoredSettings::Close();
    EXPECT_FALSE(StoredSettings::HasKey("PrototypeLevelIndex"));
}

TEST_F(StoredSettingsTest, DataDirectoryFallsBackToTheEnvironmentThenXdg) {
    StoredSettings::SetDataDirectory({});
    ::setenv("MORVANE_DATA_DIR", "/tmp/morvane-env-dir", 1);
    EXPECT_EQ(StoredSettings::DataDirectory(), fs::path("/tmp/morvane-env-dir"));
    ::unsetenv("MORVANE_DATA_DIR");
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-home", 1);
    EXPECT_EQ(StoredSettings::DataDirectory(), fs::path("/tmp/xdg-home/morvane-puzzle"));
    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    ::setenv("HOME", "/tmp/home-dir", 1);
    EXPECT_EQ(StoredSettings::DataDirectory(),
              fs::path("/tmp/home-dir/.local/share/morvane-puzzle"));
    ::unsetenv("XDG_DATA_HOME");
    StoredSettings::SetDataDirectory(_dir.path());
    EXPECT_EQ(StoredSettings::DataDirectory(), _dir.path());
}

TEST_F(StoredSettingsTest, DamagedFileIsMovedAsideWithAWarningAndAFreshOneUsed) {
    {
        std::ofstream out(file(), std::ios::binary);
        out << "this is not an SQLite database, just damaged bytes";
        for (int i = 0; i < 500; ++i) out << static_cast<char>(i * 37);
    }
    LogCapture log;
    EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex", 4), 4);
    EXPECT_EQ(log.Count(LogLevel::Warning, "is damaged or unreadable"), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, file().string()));
    StoredSettings::SetInt("PrototypeLevelIndex", 9);
    StoredSettings::Close();
    EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex"), 9);

    int asideCount = 0;
    for (const auto& entry : fs::directory_iterator(_dir.path())) {
        if (entry.path().filename().string().starts_with("settings.sqlite3.damaged-")) ++asideCount;
    }
    EXPECT_EQ(asideCount, 1);
}

TEST_F(StoredSettingsTest, TruncatedDatabaseIsMovedAside) {
    StoredSettings::SetInt("A", 1);
    for (int i = 0; i < 200; ++i) StoredSettings::SetInt("key" + std::to_string(i), i);
    StoredSettings::Close();
    fs::resize_file(file(), fs::file_size(file()) / 2 + 7);
    LogCapture log;
    (void)StoredSettings::GetInt("A");
    EXPECT_EQ(log.Count(LogLevel::Warning, "is damaged or unreadable"), 1);
    StoredSettings::SetInt("A", 2);
    EXPECT_EQ(StoredSettings::GetInt("A"), 2);
}

TEST_F(StoredSettingsTest, UnwritableDirectoryKeepsSettingsInMemory) {
    const fs::path blocker = _dir.path() / "not-a-directory";
    std::ofstream(blocker) << "x";
    StoredSettings::SetDataDirectory(blocker / "sub");
    LogCapture log;
    StoredSettings::SetInt("A", 5);
    EXPECT_EQ(StoredSettings::GetInt("A"), 5);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "kept in memory"));
}

TEST_F(StoredSettingsTest, AFileHeldByAnotherProcessForAWhileIsWaitedFor) {
    StoredSettings::SetInt("PrototypeLevelIndex", 21);
    StoredSettings::Close();
    UseRollbackJournal(file());  // where a held lock keeps readers out
    LockHolder holder(file(), 3);
    LogCapture log;
    EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex"), 21);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().message;
    EXPECT_EQ(FilesMovedAside(_dir.path()), 0);
}

// Failures that say nothing about the file's content keep it as it is: the run goes on in memory,
// says so once, and the next start reads the progress again.
TEST_F(StoredSettingsTest, AHealthyFileThatCannotBeUsedIsKeptAndTriedAgainAtTheNextStart) {
    struct Case {
        const char* name;
        // Keeps the file from being used until the returned call undoes it.
        std::function<std::function<void()>(const fs::path& file)> block;
    };
    const Case cases[] = {
        {"held by another process past the wait",
         [](const fs::path& file) -> std::function<void()> {
             UseRollbackJournal(file);
             auto holder = std::make_shared<LockHolder>(file, 6.5);
             return [holder] { holder->Release(); };
         }},
        {"its write-ahead log cannot be made",
         [](const fs::path& file) -> std::function<void()> {
             const fs::path log = fs::path(file) += "-wal";
             fs::create_directory(log);
             return [log] { fs::remove(log); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredSettings::SetInt("PrototypeLevelIndex", 21);
        StoredSettings::Close();
        const std::function<void()> unblock = c.block(file());
        {
            LogCapture log;
            EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex"), 0);
            StoredSettings::SetInt("PrototypeLevelIndex", 1);
            StoredSettings::Flush();
            EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex"), 1);
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines().front().level, LogLevel::Warning);
            EXPECT_TRUE(
                log.Contains(LogLevel::Warning,
                             "kept in memory for this run only and progress will not be saved"));
            StoredSettings::Close();
        }
        EXPECT_EQ(FilesMovedAside(_dir.path()), 0);
        unblock();
        EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex"), 21);
    }
}

TEST_F(StoredSettingsTest, ADataDirectoryPathTooLongToUseRunsInMemory) {
    fs::path deep = _dir.path();
    for (int i = 0; i < 40; ++i) deep /= std::string(200, 'd');
    StoredSettings::SetDataDirectory(deep);
    LogCapture log;
    StoredSettings::SetInt("A", 5);
    EXPECT_EQ(StoredSettings::GetInt("A"), 5);
    EXPECT_EQ(log.Count(LogLevel::Warning, "kept in memory"), 1);
}

// A write that fails is reported once, not at every save, and the next save after the cause is
// gone stores the progress.
TEST_F(StoredSettingsTest, AWriteErrorIsReportedOnceAndALaterSaveStoresTheProgress) {
    StoredSettings::SetInt("PrototypeLevelIndex", 1);
    StoredSettings::Flush();
    LogCapture log;
    LockHolder writer(file(), 60);  // another process writing all the while
    for (int level = 2; level <= 6; ++level) {
        StoredSettings::SetInt("PrototypeLevelIndex", level);
        StoredSettings::Flush();
    }
    EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex"), 1) << "reading goes on meanwhile";
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "cannot save to"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "no transaction"), 0);
    writer.Release();
    StoredSettings::SetInt("PrototypeLevelIndex", 7);
    StoredSettings::Flush();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "is saved again"));
    StoredSettings::Close();
    EXPECT_EQ(StoredSettings::GetInt("PrototypeLevelIndex"), 7);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

// A game killed after a flush leaves its latest commits in the write-ahead log beside the file;
// a file damaged meanwhile is still found and moved aside, and the fresh one is sound.
TEST_F(StoredSettingsTest, ADamagedFileWithCommitsInItsLogIsMovedAside) {
    // Pages enough that the log holds only a few of them.
    for (int i = 0; i < 2000; ++i)
        StoredSettings::SetInt(std::string(40, 'k') + std::to_string(i), i);
    StoredSettings::Close();
    InChild([] {
        StoredSettings::SetInt("Old", 5);
        StoredSettings::Flush();
        ::raise(SIGKILL);
    });
    ASSERT_TRUE(fs::exists(fs::path(file()) += "-wal"));
    fs::resize_file(file(), fs::file_size(file()) / 2 + 7);
    LogCapture log;
    EXPECT_EQ(StoredSettings::GetInt("Old", -1), -1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "is damaged or unreadable"), 1);
    StoredSettings::SetInt("New", 6);
    StoredSettings::Close();
    EXPECT_EQ(StoredSettings::GetInt("New"), 6);
    EXPECT_FALSE(StoredSettings::HasKey(std::string(40, 'k') + "1"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "the fresh file is sound";
    EXPECT_EQ(FilesMovedAside(_dir.path()), 1);
}

TEST_F(StoredSettingsTest, FlushedValuesSurviveAKill) {
    InChild([] {
        StoredSettings::SetInt("Flushed", 41);
        StoredSettings::Flush();
        StoredSettings::SetInt("Flushed", 99);  // after the flush: lost with the kill
        StoredSettings::SetInt("NeverFlushed", 1);
        ::raise(SIGKILL);
    });
    EXPECT_EQ(StoredSettings::GetInt("Flushed"), 41);
    EXPECT_FALSE(StoredSettings::HasKey("NeverFlushed"));
    // The interrupted transaction was rolled back cleanly: the file takes new writes.
    StoredSettings::SetInt("Flushed", 42);
    StoredSettings::Close();
    EXPECT_EQ(StoredSettings::GetInt("Flushed"), 42);
}

TEST_F(StoredSettingsTest, ACleanExitCommitsWithoutAFlush) {
    InChild([] {
        StoredSettings::SetInt("AtExit", 7);
        std::exit(0);  // runs the exit handlers, unlike _exit
    });
    EXPECT_EQ(StoredSettings::GetInt("AtExit"), 7);
}

}  // namespace
