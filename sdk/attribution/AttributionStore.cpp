#include "sdk/attribution/AttributionStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Errors.h"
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

constexpr const char* kColumns =
    "id, session, time_ms, kind, app_token, environment, event_token, source, revenue, currency, "
    "network, unit, placement";

// Carries SQLite's result code, so opening can tell a damaged file from other failures.
class SqliteError : public engine::InvalidOperationError {
public:
    SqliteError(int code, const std::string& message) : InvalidOperationError(message), _code(code) {}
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

[[noreturn]] void Fail(int code, sqlite3* db, const std::filesystem::path& file, std::string_view what) {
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
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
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
    return engine::Str(std::string_view(text, length), '.', static_cast<char>('0' + timeMs % 1000 / 100),
                       static_cast<char>('0' + timeMs % 100 / 10), static_cast<char>('0' + timeMs % 10),
                       'Z');
}

}  // namespace

const char* RecordKindName(RecordKind kind) noexcept {
    switch (kind) {
        case RecordKind::Start: return "start";
        case RecordKind::Event: return "event";
        case RecordKind::AdRevenue: return "ad_revenue";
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
        case RecordKind::Event: line["event_token"] = record.eventToken; break;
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

    ~Connection() {
        insert.reset();
        sqlite3_close(db);
    }

    void Execute(const char* sql, const std::filesystem::path& file) const {
        const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) Fail(code, db, file, "cannot set up the store");
    }

    int UserVersion(const std::filesystem::path& file) const {
        Statement statement(db, "PRAGMA user_version", file);
        const int code = sqlite3_step(statement.get());
        if (code != SQLITE_ROW) Fail(code, db, file, "cannot read the schema version");
        return sqlite3_column_int(statement.get(), 0);
    }

    // Opens the file and makes sure it holds our schema (read-only: that it is one of ours).
    static std::unique_ptr<Connection> Open(const std::filesystem::path& file, Mode mode) {
        auto connection = std::make_unique<Connection>();
        const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                                                 : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        const int code = sqlite3_open_v2(file.c_str(), &connection->db, flags, nullptr);
        if (code != SQLITE_OK) Fail(code, connection->db, file, "cannot open");
        // The writer never waits for another's lock (the caller keeps what it could not write);
        // a listing reads beside a writer in WAL mode, and may wait out a checkpoint.
        sqlite3_busy_timeout(connection->db, mode == Mode::ReadOnly ? 2000 : 0);
        if (mode == Mode::ReadWrite) {
            // WAL lets the listing tool read while the game writes. With NORMAL a commit is in
            // the system's hands when Append returns, so killing the game loses nothing; only a
            // power cut may lose the last records. Syncing every commit (FULL) would stall the
            // main thread for milliseconds per record.
            connection->Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", file);
        }
        const int version = connection->UserVersion(file);
        if (version > kSchemaVersion) {
            throw SqliteError(SQLITE_NOTADB, engine::Str("AttributionStore '", file.string(),
                                                         "': schema version ", version,
                                                         " is newer than ", kSchemaVersion));
        }
        if (mode == Mode::ReadOnly) {
            if (version != kSchemaVersion) {
                throw SqliteError(SQLITE_NOTADB,
                                  engine::Str("AttributionStore '", file.string(), "': not an attribution store"));
            }
            return connection;
        }
        if (version != kSchemaVersion) {
            // Only a new store needs the write lock here, so opening one in use does not wait.
            connection->Execute(kSchema, file);
            connection->Execute(engine::Str("PRAGMA user_version=", kSchemaVersion).c_str(), file);
        }
        connection->insert = std::make_unique<Statement>(
            connection->db,
            "INSERT INTO records (session, time_ms, kind, app_token, environment, event_token, "
            "source, revenue, currency, network, unit, placement) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            file);
        return connection;
    }
};

AttributionStore::AttributionStore(const std::filesystem::path& file, Mode mode) : _file(file) {
    std::error_code error;
    if (mode == Mode::ReadOnly) {
        if (!std::filesystem::is_regular_file(_file, error)) {
            throw engine::InvalidOperationError(
                engine::Str("AttributionStore '", _file.string(), "': no such store"));
        }
        _connection = Connection::Open(_file, mode);
        return;
    }
    if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), error);
    try {
        _connection = Connection::Open(_file, mode);
    } catch (const SqliteError& failure) {
        if (!failure.damaged()) throw;
        // Keep the damaged file for inspection and go on with a fresh store: tracking must not
        // stop the game.
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        std::filesystem::path aside = _file;
        aside += engine::Str(".damaged-", stamp);
        engine::LogWarning(engine::Str(failure.what(), "; moved aside to '", aside.string(),
                                       "', starting a fresh store"));
        std::filesystem::rename(_file, aside, error);
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::path side = _file;
            side += suffix;
            std::filesystem::path sideAside = aside;
            sideAside += suffix;
            std::filesystem::rename(side, sideAside, error);
        }
        _connection = Connection::Open(_file, mode);
    }
}

AttributionStore::~AttributionStore() = default;

std::int64_t AttributionStore::Append(const Record& record) {
    if (const std::optional<std::int64_t> id = TryAppend(record)) return *id;
    throw engine::InvalidOperationError(engine::Str("AttributionStore '", _file.string(), "': cannot write a ",
                                                    RecordKindName(record.kind),
                                                    " record: another connection holds the store"));
}

void AttributionStore::SetLockWait(std::chrono::milliseconds wait) {
    sqlite3_busy_timeout(_connection->db, static_cast<int>(wait.count()));
}

std::optional<std::int64_t> AttributionStore::TryAppend(const Record& record) {
    if (!_connection->insert) {
        throw engine::InvalidOperationError(
            engine::Str("AttributionStore '", _file.string(), "': opened read-only"));
    }
    sqlite3_stmt* statement = _connection->insert->get();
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
    // Outside a transaction each step is its own transaction: committed when it returns.
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (SqliteError::IsLock(code)) return std::nullopt;
    if (code != SQLITE_DONE) {
        Fail(code, _connection->db, _file, engine::Str("cannot write a ", RecordKindName(record.kind), " record"));
    }
    return sqlite3_last_insert_rowid(_connection->db);
}

void AttributionStore::ForEach(const std::function<void(const Record&)>& visit,
                               std::string_view session) const {
    const std::string sql = session.empty()
                                ? engine::Str("SELECT ", kColumns, " FROM records ORDER BY id")
                                : engine::Str("SELECT ", kColumns,
                                              " FROM records WHERE session = ? ORDER BY id");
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

std::int64_t AttributionStore::Count() const {
    Statement statement(_connection->db, "SELECT COUNT(*) FROM records", _file);
    const int code = sqlite3_step(statement.get());
    if (code != SQLITE_ROW) Fail(code, _connection->db, _file, "cannot count");
    return sqlite3_column_int64(statement.get(), 0);
}

}  // namespace sdk::attribution
