#include "engine/assets/StoredSettings.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr const char* kFileName = "settings.sqlite3";
// How long opening waits for a file another process holds.
constexpr double kOpenWaitSeconds = 5;
// How long one statement waits for another process's lock before it fails (a frame must not
// stall longer).
constexpr int kBusyMilliseconds = 100;

// The open settings file and its prepared statements. Keys come from outside, so every statement
// binds them as parameters.
class SettingsFile {
public:
    ~SettingsFile() { Close(); }

    std::mutex mutex;
    std::filesystem::path directory;
    bool directorySet = false;

    std::filesystem::path Directory() const {
        if (directorySet) return directory;
        if (const char* env = std::getenv("MORVANE_DATA_DIR"); env && *env) return env;
        // XDG: a relative XDG_DATA_HOME is invalid and ignored.
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
            return std::filesystem::path(xdg) / "morvane-puzzle";
        }
        if (const char* home = std::getenv("HOME"); home && *home) {
            return std::filesystem::path(home) / ".local/share/morvane-puzzle";
        }
        return std::filesystem::current_path() / "morvane-puzzle";
    }

    // Opens the file on first use. Only a file that SQLite finds damaged (corrupt, or not a
    // database) is moved aside for a fresh one; a file held by another process is waited for a
    // while; on any other failure the file is left as it is, the settings live in memory for this
    // run (said once) and the file is tried again at the next open. Never throws.
    void EnsureOpen() {
        if (_db) return;
        if (!_atExitRegistered) {
            _atExitRegistered = true;
            std::atexit([] { StoredSettings::Close(); });
        }
        const std::filesystem::path dir = Directory();
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        const std::filesystem::path file = dir / kFileName;
        std::string reason;
        int rc = OpenWaiting(file.string(), reason);
        if (rc == SQLITE_OK) return;
        if (IsDamaged(rc)) {
            const std::filesystem::path aside = MoveAside(file, error);
            if (!error) {
                LogWarning(Str("StoredSettings: '", file.string(), "' is damaged or unreadable (",
                               reason, "); moved it to '", aside.string(),
                               "' and started a fresh one"));
                rc = OpenWaiting(file.string(), reason);
                if (rc == SQLITE_OK) return;
            } else {
                reason += Str("; it could not be moved aside: ", error.message());
            }
        }
        LogWarning(
            Str("StoredSettings: cannot use '", file.string(), "' (", reason,
                "); settings are kept in memory for this run only and progress will not be saved; "
                "the file is left as it is and tried again at the next start"));
        if (TryOpen(":memory:", reason) != SQLITE_OK) {
            LogError(Str("StoredSettings: cannot open an in-memory database (", reason, ")"));
        }
    }

    [[nodiscard]] bool isOpen() const noexcept { return _db != nullptr; }

    // Starts the write transaction if none is open. SQLite's own state says whether one is: a
    // failed statement may have rolled it back.
    void BeginWrite() {
        if (!sqlite3_get_autocommit(_db)) return;
        _failedSinceBegin = false;
        std::string reason;
        if (!ExecChecked("BEGIN IMMEDIATE", reason)) WriteFailed(reason);
    }

    // Commits the open write transaction; when that fails it stays open, for the next commit.
    void Commit() {
        if (!_db || sqlite3_get_autocommit(_db)) return;
        std::string reason;
        if (ExecChecked("COMMIT", reason)) {
            if (_writeFailing && !_failedSinceBegin) {
                LogInfo(
                    Str("StoredSettings: '", sqlite3_db_filename(_db, "main"), "' is saved again"));
                _writeFailing = false;
            }
        } else {
            WriteFailed(reason);
        }
    }

    void Close() {
        if (!_db) return;
        Commit();
        for (sqlite3_stmt** statement : {&_get, &_set, &_delete, &_deleteAll, &_all}) {
            sqlite3_finalize(*statement);
            *statement = nullptr;
        }
        sqlite3_close(_db);
        _db = nullptr;
    }

    sqlite3_stmt* get() noexcept { return _get; }
    sqlite3_stmt* set() noexcept { return _set; }
    sqlite3_stmt* remove() noexcept { return _delete; }
    sqlite3_stmt* removeAll() noexcept { return _deleteAll; }
    sqlite3_stmt* all() noexcept { return _all; }

    // Runs a prepared statement to completion; false (reported) on failure.
    bool Run(sqlite3_stmt* statement, const char* what) {
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
        WriteFailed(Str(what, ": ", sqlite3_errmsg(_db)));
        return false;
    }

private:
    static bool IsDamaged(int rc) noexcept {
        const int primary = rc & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    }
    static bool IsBusy(int rc) noexcept {
        const int primary = rc & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }

    // A write that failed is reported once, until a transaction without failures is committed.
    void WriteFailed(const std::string& reason) {
        _failedSinceBegin = true;
        if (!_writeFailing) {
            LogError(Str("StoredSettings: cannot save to '", sqlite3_db_filename(_db, "main"),
                         "' (", reason, "); trying again at the next save"));
        }
        _writeFailing = true;
    }

    // TryOpen, retried while another process holds the file, for kOpenWaitSeconds at most.
    int OpenWaiting(const std::string& file, std::string& reason) {
        const auto giveUp =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kOpenWaitSeconds);
        for (;;) {
            const int rc = TryOpen(file, reason);
            if (!IsBusy(rc) || std::chrono::steady_clock::now() >= giveUp) return rc;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // SQLITE_OK, or the (extended) code of what failed with `reason`.
    int TryOpen(const std::string& file, std::string& reason) {
        int rc = sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        if (rc != SQLITE_OK) {
            reason = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
            if (_db) rc = sqlite3_extended_errcode(_db);
            sqlite3_close(_db);
            _db = nullptr;
            return rc;
        }
        sqlite3_extended_result_codes(_db, 1);
        sqlite3_busy_timeout(_db, kBusyMilliseconds);
        // quick_check reads every page, so a file with garbage is found now rather than on a
        // later read in the middle of play.
        rc = QuickCheck(reason);
        // Progress is committed once a level: in the write-ahead log with NORMAL syncing, a
        // commit is in the system's hands when Flush returns, so killing the game loses nothing
        // (only a power cut may lose the last commits), and no commit waits for the disk. Where
        // the log cannot be used the file keeps its rollback journal, as durable but slower.
        if (rc == SQLITE_OK &&
            (!ExecChecked("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", reason) ||
             !ExecChecked("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, "
                          "value INTEGER NOT NULL) WITHOUT ROWID",
                          reason) ||
             !Prepare("SELECT value FROM settings WHERE key = ?1", _get, reason) ||
             !Prepare("INSERT INTO settings (key, value) VALUES (?1, ?2) "
                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                      _set, reason) ||
             !Prepare("DELETE FROM settings WHERE key = ?1", _delete, reason) ||
             !Prepare("DELETE FROM settings", _deleteAll, reason) ||
             !Prepare("SELECT key, value FROM settings ORDER BY key", _all, reason))) {
            rc = sqlite3_extended_errcode(_db);
        }
        if (rc == SQLITE_OK) {
            _writeFailing = false;
            return SQLITE_OK;
        }
        Close();
        return rc;
    }

    int QuickCheck(std::string& reason) {
        sqlite3_stmt* statement = nullptr;
        if (!Prepare("PRAGMA quick_check", statement, reason)) return sqlite3_extended_errcode(_db);
        int result = SQLITE_OK;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            if (!text || std::string_view(text) != "ok") {
                reason = text ? text : "integrity check failed";
                result = SQLITE_CORRUPT;
            }
        } else {
            reason = sqlite3_errmsg(_db);
            result = sqlite3_extended_errcode(_db);
        }
        sqlite3_finalize(statement);
        return result;
    }

    bool Prepare(const char* sql, sqlite3_stmt*& statement, std::string& reason) {
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) == SQLITE_OK) return true;
        reason = sqlite3_errmsg(_db);
        return false;
    }

    bool ExecChecked(const char* sql, std::string& reason) {
        char* message = nullptr;
        if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        reason = message ? message : sqlite3_errmsg(_db);
        sqlite3_free(message);
        return false;
    }

    // Renames a damaged file (and what SQLite keeps beside it) out of the way; on failure `error`
    // says why and the file stays where it is.
    static std::filesystem::path MoveAside(const std::filesystem::path& file,
                                           std::error_code& error) {
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        std::filesystem::path aside = file;
        aside += Str(".damaged-", stamp);
        for (int n = 1; std::filesystem::exists(aside, error); ++n) {
            aside = file;
            aside += Str(".damaged-", stamp, "-", n);
        }
        std::filesystem::rename(file, aside, error);
        if (error) return aside;
        // A leftover journal or write-ahead log belongs to the damaged file; replaying it onto a
        // fresh one would corrupt that too.
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            std::filesystem::path beside = file;
            beside += suffix;
            std::error_code besideError;
            if (std::filesystem::exists(beside, besideError)) {
                std::filesystem::path besideAside = aside;
                besideAside += suffix;
                std::filesystem::rename(beside, besideAside, besideError);
            }
        }
        return aside;
    }

    sqlite3* _db = nullptr;
    sqlite3_stmt* _get = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    sqlite3_stmt* _all = nullptr;
    bool _writeFailing = false;      // a write failed and none has been saved since
    bool _failedSinceBegin = false;  // a write of the open transaction failed
    bool _atExitRegistered = false;
};

SettingsFile& File() {
    static SettingsFile file;
    return file;
}

void BindKey(sqlite3_stmt* statement, std::string_view key) {
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

void StoredSettings::SetDataDirectory(std::filesystem::path directory) {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    file.Close();
    file.directory = std::move(directory);
    file.directorySet = !file.directory.empty();
}

std::filesystem::path StoredSettings::DataDirectory() {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    return file.Directory();
}

std::int32_t StoredSettings::GetInt(std::string_view key, std::int32_t defaultValue) {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    file.EnsureOpen();
    if (!file.isOpen()) return defaultValue;
    sqlite3_stmt* statement = file.get();
    BindKey(statement, key);
    std::int32_t value = defaultValue;
    // A value that is not a 32-bit integer was not written by us: treat it as absent.
    if (sqlite3_step(statement) == SQLITE_ROW &&
        sqlite3_column_type(statement, 0) == SQLITE_INTEGER) {
        const sqlite3_int64 stored = sqlite3_column_int64(statement, 0);
        if (stored >= INT32_MIN && stored <= INT32_MAX) value = static_cast<std::int32_t>(stored);
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return value;
}

void StoredSettings::SetInt(std::string_view key, std::int32_t value) {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    file.EnsureOpen();
    if (!file.isOpen()) return;
    file.BeginWrite();
    sqlite3_stmt* statement = file.set();
    BindKey(statement, key);
    sqlite3_bind_int64(statement, 2, value);
    file.Run(statement, "SetInt");
}

bool StoredSettings::HasKey(std::string_view key) {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    file.EnsureOpen();
    if (!file.isOpen()) return false;
    sqlite3_stmt* statement = file.get();
    BindKey(statement, key);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return found;
}

std::vector<std::pair<std::string, std::int32_t>> StoredSettings::GetAll() {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    file.EnsureOpen();
    std::vector<std::pair<std::string, std::int32_t>> all;
    if (!file.isOpen()) return all;
    sqlite3_stmt* statement = file.all();
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The same rule as GetInt: a value that is not a 32-bit integer is not ours.
        if (sqlite3_column_type(statement, 1) != SQLITE_INTEGER) continue;
        const sqlite3_int64 stored = sqlite3_column_int64(statement, 1);
        if (stored < INT32_MIN || stored > INT32_MAX) continue;
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        all.emplace_back(key ? key : "", static_cast<std::int32_t>(stored));
    }
    sqlite3_reset(statement);
    return all;
}

void StoredSettings::DeleteKey(std::string_view key) {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    file.EnsureOpen();
    if (!file.isOpen()) return;
    file.BeginWrite();
    BindKey(file.remove(), key);
    file.Run(file.remove(), "DeleteKey");
}

void StoredSettings::DeleteAll() {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    file.EnsureOpen();
    if (!file.isOpen()) return;
    file.BeginWrite();
    file.Run(file.removeAll(), "DeleteAll");
}

void StoredSettings::Flush() {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    file.Commit();
}

void StoredSettings::Close() {
    SettingsFile& file = File();
    std::lock_guard lock(file.mutex);
    file.Close();
}

}  // namespace engine
