#pragma once
// The attribution SDK stand-in: sessions, events by token and ad revenue, each committed to the
// durable store in the data directory (AttributionStore::kFileName) before the call returns.
// One per world: world.System<sdk::attribution::AttributionSdk>(). It never throws at its caller
// and never waits (tracking must not stop or stall the game): a record the store cannot take now
// (another writer holds it, or a write failed) is kept, in order, and written at the start of a
// later frame, or as the game pauses, once the store takes it; refusals and storage failures are
// logged, once for each spell. Tokens appear in logs only masked.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/World.h"
#include "sdk/attribution/AttributionStore.h"
#include "sdk/services/AttributionService.h"

namespace sdk::attribution {

class AttributionStore;

// "sandbox" or "production".
[[nodiscard]] const char* EnvironmentName(Environment environment) noexcept;

// The durable local store behind the attribution service interface (AttributionServiceOf gives
// it).
class AttributionSdk final : public engine::WorldSystem, public AttributionService {
public:
    explicit AttributionSdk(engine::World& world);
    ~AttributionSdk() override;

    // Starts a session: opens the store in the data directory (engine::StoredSettings::
    // DataDirectory()) and records the start with the masked app token. An empty app token is
    // recorded too, with a warning. A second start: a warning and nothing else. A store that
    // cannot be opened: an error, and the SDK stays stopped.
    void Start(const Config& config) override;
    [[nodiscard]] bool isStarted() const noexcept { return _store != nullptr; }

    // Records an event. Before Start, or with an empty token: a warning and nothing recorded.
    void TrackEvent(std::string_view eventToken) override;
    // Records ad revenue. Before Start, or with a revenue that is negative or not finite: a
    // warning and nothing recorded.
    void TrackAdRevenue(const AdRevenue& revenue) override;

    // The session's id (32 hex digits), "" before Start.
    [[nodiscard]] const std::string& sessionId() const noexcept { return _sessionId; }
    // Records committed by this SDK since Start.
    [[nodiscard]] std::int64_t trackedCount() const noexcept { return _tracked; }
    // Records tracked but not yet committed, kept until the store takes them.
    [[nodiscard]] std::size_t pendingCount() const noexcept { return _pending.size(); }
    // The store's file, "" before Start.
    [[nodiscard]] std::filesystem::path storeFile() const;

private:
    void Commit(Record record);
    // Writes the kept records, oldest first, until the store refuses one.
    void WritePending();

    // How long the last write at shutdown may wait for another writer.
    static constexpr std::chrono::milliseconds kShutdownLockWait{2000};

    std::unique_ptr<AttributionStore> _store;
    std::deque<Record> _pending;
    bool _storeRefusing = false;  // the last write failed; said once until one succeeds
    std::string _sessionId;
    std::int64_t _tracked = 0;
};

}  // namespace sdk::attribution
