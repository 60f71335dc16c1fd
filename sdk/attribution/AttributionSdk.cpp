/*
 * Stamps each tracked item with the session id and time, queues it and writes the queue to the
 * durable store, oldest first. Start must succeed before anything is tracked. After that Commit
 * feeds _pending and tries WritePending at once; whatever the store refuses is retried in the
 * input phase of later frames, when the app pauses, and a last time in the destructor. These
 * attempts share _storeRefusing, so a run of failures is logged once and its end once.
 */
#include "sdk/attribution/AttributionSdk.h"

#include <chrono>
#include <cmath>
#include <random>

#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"
#include "sdk/attribution/AttributionStore.h"
#include "sdk/common/Secret.h"

namespace sdk::attribution {
namespace {

// Four random values, each printed as 8 zero-padded hex digits, make 32 characters; a value of
// 255, for instance, gives 000000ff.
std::string NewSessionId() {
    // Not the game's shared generator: a seeded game run must still get a fresh session id.
    std::random_device device;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // Eight digits plus the terminating zero.
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
        id += part;
    }
    return id;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

const char* EnvironmentName(Environment environment) noexcept {
    return environment == Environment::Sandbox ? "sandbox" : "production";
}

AttributionSdk::AttributionSdk(engine::World& world) {
    world.AddFrameStep(engine::FramePhase::Input, [this] {
        // A non-empty queue implies an open store, since Commit is reached only once _store is
        // set, so WritePending can use _store unchecked.
        if (!_pending.empty()) WritePending();
    });
    // The app may be killed in the background: write what is kept before it goes there.
    world.AddPauseListener([this](bool paused) {
        if (paused && !_pending.empty()) WritePending();
    });
}

AttributionSdk::~AttributionSdk() {
    if (_pending.empty() || !_store) return;
    // No frame waits any more: give another writer a moment to let go before giving up.
    _store->SetLockWait(kShutdownLockWait);
    WritePending();
    if (!_pending.empty()) {
        engine::LogError(engine::Str("AttributionSdk: ", _pending.size(),
                                     " tracked record(s) could not be written before the end"));
    }
}

std::filesystem::path AttributionSdk::storeFile() const {
    return _store ? _store->file() : std::filesystem::path();
}

void AttributionSdk::Start(const Config& config) {
    if (_store) {
        engine::LogWarning("AttributionSdk.Start: already started; ignored");
        return;
    }
    const std::filesystem::path file =
        engine::StoredSettings::DataDirectory() / AttributionStore::kFileName;
    // When opening throws, _store stays null, so isStarted() remains false and a later Start may
    // try again.
    try {
        _store = std::make_unique<AttributionStore>(file);
    } catch (const std::exception& error) {
        engine::LogError(engine::Str("AttributionSdk.Start: ", error.what(), "; not started"));
        return;
    }
    if (config.appToken.empty()) {
        engine::LogWarning("AttributionSdk.Start: empty app token; events are kept locally only");
    }
    // Must be set before the first Commit, which copies the id into the record.
    _sessionId = NewSessionId();
    Record record;
    record.kind = RecordKind::Start;
    // Only the masked token goes into the store, and the log line below reuses it.
    record.appToken = MaskSecret(config.appToken);
    record.environment = EnvironmentName(config.environment);
    Commit(record);
    engine::LogInfo(engine::Str("AttributionSdk: session ", _sessionId, " started (app token ",
                                record.appToken.empty() ? "none" : record.appToken, ", ",
                                record.environment, ")"));
}

void AttributionSdk::TrackEvent(std::string_view eventToken) {
    if (!_store) {
        engine::LogWarning(engine::Str("AttributionSdk.TrackEvent: not started; event ",
                                       MaskSecret(eventToken), " dropped"));
        return;
    }
    if (eventToken.empty()) {
        engine::LogWarning("AttributionSdk.TrackEvent: empty event token; nothing tracked");
        return;
    }
    Record record;
    record.kind = RecordKind::Event;
    record.eventToken = eventToken;
    Commit(record);
}

void AttributionSdk::TrackAdRevenue(const AdRevenue& revenue) {
    if (!_store) {
        engine::LogWarning("AttributionSdk.TrackAdRevenue: not started; revenue dropped");
        return;
    }
    // The isfinite test also catches NaN, which the second test would let through because
    // comparing NaN with < is false. Zero is accepted.
    if (!std::isfinite(revenue.revenue) || revenue.revenue < 0) {
        engine::LogWarning(engine::Str("AttributionSdk.TrackAdRevenue: revenue ", revenue.revenue,
                                       " is not a finite amount >= 0; nothing tracked"));
        return;
    }
    Record record;
    record.kind = RecordKind::AdRevenue;
    record.source = revenue.source;
    record.revenue = revenue.revenue;
    record.currency = revenue.currency;
    record.network = revenue.network;
    record.unit = revenue.unit;
    record.placement = revenue.placement;
    Commit(record);
}

void AttributionSdk::Commit(Record record) {
    record.session = _sessionId;
    record.timeMs = NowMs();
    // Goes behind records still waiting, so a new one never overtakes an older one. The time was
    // taken above, so it stays the tracking time however late the write succeeds.
    _pending.push_back(std::move(record));
    WritePending();
}

void AttributionSdk::WritePending() {
    while (!_pending.empty()) {
        try {
            // The record stays at the front until TryAppend returns an id. On a refusal or an
            // exception the loop ends with it still there, so order is kept and the next attempt
            // starts with it.
            if (!_store->TryAppend(_pending.front())) {
                if (!_storeRefusing) {
                    engine::LogWarning(
                        engine::Str("AttributionSdk: the store '", _store->file().string(),
                                    "' is held by another writer; tracked records are kept "
                                    "and written once it is free"));
                }
                _storeRefusing = true;
                return;
            }
        } catch (const std::exception& error) {
            if (!_storeRefusing) {
                engine::LogError(engine::Str(
                    "AttributionSdk: ", error.what(),
                    "; tracked records are kept and written once the store takes them"));
            }
            _storeRefusing = true;
            return;
        }
        _pending.pop_front();
        ++_tracked;
    }
    // Reached only with the queue empty, as both failure paths return earlier. If 3 records waited
    // through a spell of refusals, all 3 are written before this one message.
    if (_storeRefusing)
        engine::LogInfo(
            "AttributionSdk: the store takes records again; every kept record is written");
    _storeRefusing = false;
}

AttributionService& AttributionServiceOf(engine::World& world) {
    return world.System<AttributionSdk>();
}

}  // namespace sdk::attribution
