#pragma once
// The attribution stand-in's durable log: one SQLite file of everything tracked. Every record
// written is committed before the call returns, so it survives the process being killed right
// after. Writing never waits for another writer (a lock would stall the game's frame): while
// another connection holds the store's write lock, TryAppend writes nothing and says so at once.
// A file that is not a store, or one with a damaged page (found when it is opened, or by a write),
// is moved aside with a warning and a fresh store started with every record that can still be
// read from it; recording goes on.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::attribution {

enum class RecordKind { Start, Event, AdRevenue };
// "start", "event", "ad_revenue": the names stored and exported.
[[nodiscard]] const char* RecordKindName(RecordKind kind) noexcept;

// One tracked call. Fields that do not belong to `kind` are empty.
struct Record {
    std::int64_t id = 0;      // increasing in the order of tracking
    std::string session;      // the session that tracked it
    std::int64_t timeMs = 0;  // wall-clock time, milliseconds since the Unix epoch
    RecordKind kind = RecordKind::Event;
    // Start
    std::string appToken;     // masked: only its last characters are kept
    std::string environment;  // "sandbox" or "production"
    // Event
    std::string eventToken;
    // AdRevenue
    std::string source;
    double revenue = 0;
    std::string currency;
    std::string network;
    std::string unit;
    std::string placement;
};

// One JSON object on one line (no newline), with the fields that belong to the record's kind and
// the time both as milliseconds ("time_ms") and as UTC ISO 8601 text ("time").
[[nodiscard]] std::string ToJsonLine(const Record& record);

class AttributionStore {
public:
    // The file name used in the data directory.
    static constexpr const char* kFileName = "attribution.sqlite3";

    enum class Mode {
        // Creates what is missing; a damaged file is moved aside and replaced.
        ReadWrite,
        // For listing: the file must exist; it is never written to. A read-only folder or a
        // full disk does not stop the reading.
        ReadOnly,
    };

    // Opens (ReadWrite: or creates, with its parent directories) the store at `file`. Throws
    // engine::InvalidOperationError naming the file when it cannot be opened (ReadWrite: nor
    // replaced).
    explicit AttributionStore(const std::filesystem::path& file, Mode mode = Mode::ReadWrite);
    ~AttributionStore();
    AttributionStore(const AttributionStore&) = delete;
    AttributionStore& operator=(const AttributionStore&) = delete;

    // Commits `record` (its id is ignored) and returns the id it was given; nullopt, at once and
    // with nothing written, while another connection holds the write lock (or up to the lock
    // wait, see SetLockWait). Throws engine::InvalidOperationError naming the file and SQLite's
    // message when the write fails otherwise.
    std::optional<std::int64_t> TryAppend(const Record& record);
    // TryAppend that also throws (naming the file) while the store is locked.
    std::int64_t Append(const Record& record);
    // How long a write may wait for another writer's lock (0, the default, never waits). For a
    // last attempt at shutdown, when no frame is waiting.
    void SetLockWait(std::chrono::milliseconds wait);

    // Calls `visit` for every record, oldest first; only those of `session` when it is given.
    // Throws engine::InvalidOperationError naming the file when the read fails.
    void ForEach(const std::function<void(const Record&)>& visit,
                 std::string_view session = {}) const;
    [[nodiscard]] std::vector<Record> Read(std::string_view session = {}) const;
    [[nodiscard]] std::int64_t Count() const;
    // False for a file whose schema was never written (the game stopped before it did): it
    // holds no records.
    [[nodiscard]] bool hasSchema() const noexcept;

    [[nodiscard]] const std::filesystem::path& file() const noexcept { return _file; }

private:
    struct Connection;
    // Opens the file for writing; a damaged one is recovered. Throws when neither works.
    void OpenOrRecover();
    // Moves the damaged store aside and starts a fresh one with every record that can still be
    // read from it; `reason` says what was found. Throws when the file cannot be moved.
    void Recover(const std::string& reason);

    std::filesystem::path _file;
    std::unique_ptr<Connection> _connection;
};

}  // namespace sdk::attribution
