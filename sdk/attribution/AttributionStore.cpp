#include "sdk/attribution/AttributionStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "engine/core/Errors.h"
#include "engine/core/FileText.h"
#include "engine/core/Log.h"

namespace sdk::attribution {
namespace {

constexpr int kSchemaVersion = 1;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS records (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    session     TEXT    NOT NULL,
    time_ms     INTEGER NOT NULL,
    kind        TEXT    NOT NULL,
    app_token   TEXT,
    environment TEXT,
    event_token TEXT,
    source      TEXT,
    revenue     REAL,
    currency    TEXT,
    network     TEXT,
    unit        TEXT,
    placement   TEXT
);
CREATE INDEX IF NOT EXISTS records_session ON records (session, id);
)sql";

// What a copy out of a damaged store kept.
struct SalvageCount {
    std::int64_t records = 0;
    int skippedStretches = 0;  // runs of ids that could not be read (a damaged page each, mostly)
};

constexpr const char* kColumns =
    "id, session, time_ms, kind, app_token, environment, event_token, source, revenue, currency, "
    "network, unit, placement";

// Carries SQLite's result code, so opening can tell a damaged file from other failures.
class SqliteError : public engine::InvalidOperationError {
public:
    SqliteError(int code, const std::string& message)
        : InvalidOperationError(message), _code(code) {}
    [[nodiscard]] bool damaged() const noexcept {
        const int primary = _code & 0xff;
        return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    }
    static bool IsLock(int code) noexcept {
        const int primary = code & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }

private:
    int _code;
};

[[noreturn]] void Fail(int code, sqlite3* db, const std::filesystem::path& file,
                       std::string_view what) {
    throw SqliteError(code, engine::Str("AttributionStore '", file.string(), "': ", what, ": ",
                                        db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql, const std::filesystem::path& file) {
        const int code = sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr);
        if (code != SQLITE_OK) Fail(code, db, file, "cannot prepare a statement");
    }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    [[nodiscard]] sqlite3_stmt* get() const noexcept { return _statement; }

private:
    sqlite3_stmt* _statement = nullptr;
};

void BindText(sqlite3_stmt* statement, int index, const std::string& text, bool isSet) {
    if (isSet) {
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(statement, index);
    }
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text,
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

RecordKind KindFromName(const std::string& name) {
    if (name == "start") return RecordKind::Start;
    if (name == "ad_revenue") return RecordKind::AdRevenue;
    return RecordKind::Event;
}

std::string IsoTime(std::int64_t timeMs) {
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return engine::Str(
        std::string_view(text, length), '.', static_cast<char>('0' + timeMs % 1000 / 100),
        static_cast<char>('0' + timeMs % 100 / 10), static_cast<char>('0' + timeMs % 10), 'Z');
}

}  // namespace

const char* RecordKindName(RecordKind kind) noexcept {
    switch (kind) {
        case RecordKind::Start:
            return "start";
        case RecordKind::Event:
            return "event";
        case RecordKind::AdRevenue:
            return "ad_revenue";
    }
    return "?";
}

std::string ToJsonLine(const Record& record) {
    nlohmann::ordered_json line;
    line["id"] = record.id;
    line["session"] = record.session;
    line["time"] = IsoTime(record.timeMs);
    line["time_ms"] = record.timeMs;
    line["kind"] = RecordKindName(record.kind);
    switch (record.kind) {
        case RecordKind::Start:
            line["app_token"] = record.appToken;
            line["environment"] = record.environment;
            break;
        case RecordKind::Event:
            line["event_token"] = record.eventToken;
            break;
        case RecordKind::AdRevenue:
            line["source"] = record.source;
            line["revenue"] = record.revenue;
            line["currency"] = record.currency;
            line["network"] = record.network;
            line["unit"] = record.unit;
            line["placement"] = record.placement;
            break;
    }
    // Replace, not throw, on text that is not UTF-8: an export must never stop half-way.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

struct AttributionStore::Connection {
    sqlite3* db = nullptr;
    std::unique_ptr<Statement> insert;
    bool schemaMissing = false;        // read-only: the file holds no schema, so no records
    std::filesystem::path copyFolder;  // read-only: the temporary copy being read, if any

    ~Connection() {
        insert.reset();
        sqlite3_close(db);
        std::error_code ignored;
        if (!copyFolder.empty()) std::filesystem::remove_all(copyFolder, ignored);
    }

    void Execute(const char* sql, const std::filesystem::path& file) const {
        const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) Fail(code, db, file, "cannot set up the store");
    }

    // Throws a damaged SqliteError when SQLite's check of every page finds a fault.
    void QuickCheck(const std::filesystem::path& file) const {
        Statement statement(db, "PRAGMA quick_check", file);
        const int code = sqlite3_step(statement.get());
        if (code != SQLITE_ROW) Fail(code, db, file, "cannot check the store");
        const std::string verdict = ColumnText(statement.get(), 0);
        if (verdict != "ok") {
            throw SqliteError(SQLITE_CORRUPT,
                              engine::Str("AttributionStore '", file.string(),
                                          "': damaged: ", engine::PrintableText(verdict)));
        }
    }

    int UserVersion(const std::filesystem::path& file) const {
        Statement statement(db, "PRAGMA user_version", file);
        const int code = sqlite3_step(statement.get());
        if (code != SQLITE_ROW) Fail(code, db, file, "cannot read the schema version");
        return sqlite3_column_int(statement.get(), 0);
    }

    // Writes `record` (a transaction of its own, committed when this returns); SQLite's code.
    [[nodiscard]] int Insert(const Record& record) const {
        sqlite3_stmt* statement = insert->get();
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        const bool start = record.kind == RecordKind::Start;
        const bool event = record.kind == RecordKind::Event;
        const bool revenue = record.kind == RecordKind::AdRevenue;
        BindText(statement, 1, record.session, true);
        sqlite3_bind_int64(statement, 2, record.timeMs);
        sqlite3_bind_text(statement, 3, RecordKindName(record.kind), -1, SQLITE_STATIC);
        BindText(statement, 4, record.appToken, start);
        BindText(statement, 5, record.environment, start);
        BindText(statement, 6, record.eventToken, event);
        BindText(statement, 7, record.source, revenue);
        if (revenue) {
            sqlite3_bind_double(statement, 8, record.revenue);
        } else {
            sqlite3_bind_null(statement, 8);
        }
        BindText(statement, 9, record.currency, revenue);
        BindText(statement, 10, record.network, revenue);
        BindText(statement, 11, record.unit, revenue);
        BindText(statement, 12, record.placement, revenue);
        const int code = sqlite3_step(statement);
        sqlite3_reset(statement);
        return code;
    }

    // Copies every record of the damaged store `damaged` that can still be read into this one,
    // with its id, in one transaction. A damaged page ends a scan in id order; the scan goes on
    // from the first id after it that can be reached, found by probing ever further ahead and
    // then narrowing back, so only the records on damaged pages stay behind.
    SalvageCount CopyReadableRecords(const std::filesystem::path& damaged,
                                     const std::filesystem::path& file) const {
        SalvageCount count;
        sqlite3* source = nullptr;
        const int opened = sqlite3_open_v2(damaged.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closeSource(source, &sqlite3_close);
        sqlite3_stmt* rawRead = nullptr;
        sqlite3_stmt* rawProbe = nullptr;
        const std::string readSql =
            engine::Str("SELECT ", kColumns, " FROM records WHERE id >= ?1 ORDER BY id");
        const bool ready =
            opened == SQLITE_OK &&
            sqlite3_prepare_v2(source, readSql.c_str(), -1, &rawRead, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(source, "SELECT id FROM records WHERE id >= ?1 ORDER BY id LIMIT 1",
                               -1, &rawProbe, nullptr) == SQLITE_OK;
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> read(rawRead,
                                                                         &sqlite3_finalize);
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> probe(rawProbe,
                                                                          &sqlite3_finalize);
        if (!ready) return count;  // not even the table can be found: nothing to copy

        // SQLITE_ROW when a scan from `at` starts on a readable page, SQLITE_DONE when no record
        // lies at or after `at`, else the error.
        const auto probeAt = [&](std::int64_t at) {
            sqlite3_reset(probe.get());
            sqlite3_bind_int64(probe.get(), 1, at);
            return sqlite3_step(probe.get());
        };
        // The first id at or after `unreadable` (where a scan failed) from which a scan reads.
        const auto nextReadable = [&](std::int64_t unreadable) -> std::optional<std::int64_t> {
            constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
            std::int64_t bad = unreadable, good = 0;
            for (std::int64_t step = 1;; step = step > kLast / 2 ? step : step * 2) {
                if (bad > kLast - step) return std::nullopt;  // nothing readable up to the last id
                const int code = probeAt(bad + step);
                if (code == SQLITE_DONE) return std::nullopt;
                if (code == SQLITE_ROW) {
                    good = bad + step;
                    break;
                }
                bad += step;
            }
            while (good - bad > 1) {
                const std::int64_t middle = bad + (good - bad) / 2;
                (probeAt(middle) == SQLITE_ROW ? good : bad) = middle;
            }
            return good;
        };

        const Statement copy(
            db,
            "INSERT INTO records (id, session, time_ms, kind, app_token, environment, event_token, "
            "source, revenue, currency, network, unit, placement) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            file);
        Execute("BEGIN", file);
        std::int64_t from = 1;  // ids are counted from 1
        for (;;) {
            sqlite3_reset(read.get());
            sqlite3_bind_int64(read.get(), 1, from);
            int code;
            bool last = false;
            while ((code = sqlite3_step(read.get())) == SQLITE_ROW) {
                for (int column = 0; column < 13; ++column) {
                    sqlite3_bind_value(copy.get(), column + 1,
                                       sqlite3_column_value(read.get(), column));
                }
                const int written = sqlite3_step(copy.get());
                sqlite3_reset(copy.get());
                if (written != SQLITE_DONE)
                    Fail(written, db, file, "cannot copy a readable record");
                ++count.records;
                const std::int64_t id = sqlite3_column_int64(read.get(), 0);
                last = id == std::numeric_limits<std::int64_t>::max();
                if (last) break;
                from = id + 1;
            }
            if (code == SQLITE_DONE || last) break;
            ++count.skippedStretches;
            const std::optional<std::int64_t> next = nextReadable(from);
            if (!next) break;
            from = *next;
        }
        Execute("COMMIT", file);
        return count;
    }

    // Opens the file for writing, creating it and our schema when they are missing.
    static std::unique_ptr<Connection> OpenWriting(const std::filesystem::path& file) {
        auto connection = std::make_unique<Connection>();
        const int code = sqlite3_open_v2(file.c_str(), &connection->db,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (code != SQLITE_OK) Fail(code, connection->db, file, "cannot open");
        // The writer never waits for another's lock (the caller keeps what it could not write).
        sqlite3_busy_timeout(connection->db, 0);
        // WAL lets the listing tool read while the game writes. With NORMAL a commit is in the
        // system's hands when Append returns, so killing the game loses nothing; only a power cut
        // may lose the last records. Syncing every commit (FULL) would stall the main thread for
        // milliseconds per record.
        connection->Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", file);
        // A damaged page would otherwise only show when a later write reaches it, and every
        // record after it would be refused.
        connection->QuickCheck(file);
        const int version = connection->UserVersion(file);
        if (version > kSchemaVersion) {
            throw SqliteError(SQLITE_NOTADB,
                              engine::Str("AttributionStore '", file.string(), "': schema version ",
                                          version, " is newer than ", kSchemaVersion));
        }
        if (version != kSchemaVersion) {
            // Only a new store needs the write lock here, so opening one in use does not wait. One
            // transaction, so a kill never leaves half a schema.
            connection->Execute(engine::Str("BEGIN IMMEDIATE;", kSchema,
                                            "PRAGMA user_version=", kSchemaVersion, "; COMMIT;")
                                    .c_str(),
                                file);
        }
        connection->insert = std::make_unique<Statement>(
            connection->db,
            "INSERT INTO records (session, time_ms, kind, app_token, environment, event_token, "
            "source, revenue, currency, network, unit, placement) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            file);
        return connection;
    }

    // Opens the file for listing, never writing to it. A store in WAL mode needs a
    // shared-memory file beside it to be read, which a read-only folder or a full disk may not
    // let SQLite make: then, with no log of writes still to replay, the file is read as it lies
    // (immutable); with one, a copy of the store and its log in the temporary folder is read.
    static std::unique_ptr<Connection> OpenReading(const std::filesystem::path& file) {
        std::string inPlace;
        try {
            return CheckedForReading(OpenAt(file.c_str(), SQLITE_OPEN_READONLY, file), file);
        } catch (const SqliteError& failure) {
            if (failure.damaged()) throw;
            inPlace = failure.what();
        }
        std::filesystem::path log = file;
        log += "-wal";
        std::error_code error;
        const bool logToReplay = std::filesystem::file_size(log, error) > 0 && !error;
        if (!logToReplay) {
            return CheckedForReading(OpenAt(engine::Str("file:", UriPath(file), "?immutable=1"),
                                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, file),
                                     file);
        }
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path(error) /
            engine::Str("attribution-log-", std::random_device{}(), "-", getpid());
        std::string copyFailure;
        try {
            std::filesystem::create_directories(folder);
            const std::filesystem::path copy = folder / file.filename();
            std::filesystem::path copyLog = copy;
            copyLog += "-wal";
            std::filesystem::copy_file(file, copy);
            std::filesystem::copy_file(log, copyLog);
            auto connection =
                CheckedForReading(OpenAt(copy.c_str(), SQLITE_OPEN_READONLY, file), file);
            connection->copyFolder = folder;
            return connection;
        } catch (const std::exception& failure) {
            copyFailure = failure.what();
        }
        std::filesystem::remove_all(folder, error);
        throw engine::InvalidOperationError(
            engine::Str(inPlace, "; its write-ahead log '", log.string(),
                        "' holds records, which SQLite reads only with a shared-memory file beside "
                        "the store, and that cannot "
                        "be made there; a copy in '",
                        folder.string(), "' failed too: ", copyFailure));
    }

    // `file` as the path of a "file:" URI: every byte but unreserved ones and "/" percent-encoded.
    static std::string UriPath(const std::filesystem::path& file) {
        const std::string path = std::filesystem::absolute(file).string();
        std::string out;
        for (const char c : path) {
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
                out += c;
            } else {
                constexpr char kHex[] = "0123456789ABCDEF";
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            }
        }
        return out;
    }

    static std::unique_ptr<Connection> OpenAt(const std::string& name, int flags,
                                              const std::filesystem::path& file) {
        auto connection = std::make_unique<Connection>();
        const int code = sqlite3_open_v2(name.c_str(), &connection->db, flags, nullptr);
        if (code != SQLITE_OK) Fail(code, connection->db, file, "cannot open");
        // A listing reads beside a writer in WAL mode, and may wait out a checkpoint.
        sqlite3_busy_timeout(connection->db, 2000);
        return connection;
    }

    // Makes sure the opened store is one of ours (its first read: a failure to read throws a
    // SqliteError). A store whose schema was never written (the game stopped first) holds no
    // records; one cut short before its version was stored is read as it is.
    static std::unique_ptr<Connection> CheckedForReading(std::unique_ptr<Connection> connection,
                                                         const std::filesystem::path& file) {
        const int version = connection->UserVersion(file);
        if (version > kSchemaVersion) {
            throw engine::InvalidOperationError(
                engine::Str("AttributionStore '", file.string(), "': schema version ", version,
                            " is newer than ", kSchemaVersion, "; a newer build wrote it"));
        }
        if (version == kSchemaVersion) return connection;
        Statement tables(connection->db, "SELECT name FROM sqlite_master WHERE type = 'table'",
                         file);
        bool any = false, records = false;
        int code;
        while ((code = sqlite3_step(tables.get())) == SQLITE_ROW) {
            any = true;
            records |= ColumnText(tables.get(), 0) == "records";
        }
        if (code != SQLITE_DONE) Fail(code, connection->db, file, "cannot read the schema");
        if (any && !records) {
            throw engine::InvalidOperationError(
                engine::Str("AttributionStore '", file.string(),
                            "': not an attribution store (it has no records table)"));
        }
        connection->schemaMissing = !any;
        return connection;
    }
};

AttributionStore::AttributionStore(const std::filesystem::path& file, Mode mode) : _file(file) {
    std::error_code error;
    if (mode == Mode::ReadOnly) {
        if (!std::filesystem::is_regular_file(_file, error)) {
            const bool missing = !error || error == std::errc::no_such_file_or_directory;
            throw engine::InvalidOperationError(
                engine::Str("AttributionStore '", _file.string(),
                            "': ", missing ? "no such store" : error.message()));
        }
        _connection = Connection::OpenReading(_file);
        return;
    }
    if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), error);
    OpenOrRecover();
}

void AttributionStore::OpenOrRecover() {
    _connection.reset();
    try {
        _connection = Connection::OpenWriting(_file);
    } catch (const SqliteError& failure) {
        if (!failure.damaged()) throw;
        Recover(failure.what());
    }
}

void AttributionStore::Recover(const std::string& reason) {
    // Keep the damaged file (with its log) for inspection, and go on with a fresh store that
    // holds what could still be read: tracking must not stop the game, nor lose what it kept.
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::filesystem::path aside = _file;
    aside += engine::Str(".damaged-", stamp);
    std::error_code error;
    for (int n = 1; std::filesystem::exists(aside, error); ++n) {
        aside = _file;
        aside += engine::Str(".damaged-", stamp, "-", n);
    }
    std::filesystem::rename(_file, aside, error);
    if (error) {
        throw engine::InvalidOperationError(engine::Str(reason, "; it cannot be moved aside (",
                                                        error.message(),
                                                        "), so no record can be written"));
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = _file;
        side += suffix;
        std::filesystem::path sideAside = aside;
        sideAside += suffix;
        std::filesystem::rename(side, sideAside, error);
    }
    _connection = Connection::OpenWriting(_file);
    const SalvageCount copied = _connection->CopyReadableRecords(aside, _file);
    engine::LogWarning(engine::Str(
        reason, "; the file was moved aside to '", aside.string(),
        "' and a fresh store started with the ", copied.records, " readable record(s)",
        copied.skippedStretches
            ? engine::Str(" (", copied.skippedStretches, " damaged stretch(es) skipped)")
            : std::string()));
}

AttributionStore::~AttributionStore() = default;

std::int64_t AttributionStore::Append(const Record& record) {
    if (const std::optional<std::int64_t> id = TryAppend(record)) return *id;
    throw engine::InvalidOperationError(
        engine::Str("AttributionStore '", _file.string(), "': cannot write a ",
                    RecordKindName(record.kind), " record: another connection holds the store"));
}

void AttributionStore::SetLockWait(std::chrono::milliseconds wait) {
    sqlite3_busy_timeout(_connection->db, static_cast<int>(wait.count()));
}

std::optional<std::int64_t> AttributionStore::TryAppend(const Record& record) {
    // A store that failed to recover is tried again (and its failure thrown again).
    if (!_connection) OpenOrRecover();
    if (!_connection->insert) {
        throw engine::InvalidOperationError(
            engine::Str("AttributionStore '", _file.string(), "': opened read-only"));
    }
    int code = _connection->Insert(record);
    if (SqliteError(code, {}).damaged()) {
        // The write reached a damaged page: recover the store and write the record there.
        OpenOrRecover();
        code = _connection->Insert(record);
    }
    if (SqliteError::IsLock(code)) return std::nullopt;
    if (code != SQLITE_DONE) {
        Fail(code, _connection->db, _file,
             engine::Str("cannot write a ", RecordKindName(record.kind), " record"));
    }
    return sqlite3_last_insert_rowid(_connection->db);
}

void AttributionStore::ForEach(const std::function<void(const Record&)>& visit,
                               std::string_view session) const {
    if (_connection->schemaMissing) return;
    const std::string sql =
        session.empty()
            ? engine::Str("SELECT ", kColumns, " FROM records ORDER BY id")
            : engine::Str("SELECT ", kColumns, " FROM records WHERE session = ? ORDER BY id");
    Statement statement(_connection->db, sql.c_str(), _file);
    sqlite3_stmt* s = statement.get();
    if (!session.empty()) {
        sqlite3_bind_text(s, 1, session.data(), static_cast<int>(session.size()), SQLITE_TRANSIENT);
    }
    Record record;
    int code;
    while ((code = sqlite3_step(s)) == SQLITE_ROW) {
        record.id = sqlite3_column_int64(s, 0);
        record.session = ColumnText(s, 1);
        record.timeMs = sqlite3_column_int64(s, 2);
        record.kind = KindFromName(ColumnText(s, 3));
        record.appToken = ColumnText(s, 4);
        record.environment = ColumnText(s, 5);
        record.eventToken = ColumnText(s, 6);
        record.source = ColumnText(s, 7);
        record.revenue = sqlite3_column_double(s, 8);
        record.currency = ColumnText(s, 9);
        record.network = ColumnText(s, 10);
        record.unit = ColumnText(s, 11);
        record.placement = ColumnText(s, 12);
        visit(record);
    }
    if (code != SQLITE_DONE) Fail(code, _connection->db, _file, "cannot read");
}

std::vector<Record> AttributionStore::Read(std::string_view session) const {
    std::vector<Record> records;
    ForEach([&](const Record& record) { records.push_back(record); }, session);
    return records;
}

bool AttributionStore::hasSchema() const noexcept {
    return !_connection->schemaMissing;
}

std::int64_t AttributionStore::Count() const {
    if (_connection->schemaMissing) return 0;
    Statement statement(_connection->db, "SELECT COUNT(*) FROM records", _file);
    const int code = sqlite3_step(statement.get());
    if (code != SQLITE_ROW) Fail(code, _connection->db, _file, "cannot count");
    return sqlite3_column_int64(statement.get(), 0);
}

}  // namespace sdk::attribution
