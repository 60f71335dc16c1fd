#pragma once
// The attribution service as the game's ad kit sees it: a start, events by token and ad revenue.
// The kit knows only this interface; the implementation is the one the build links (here the
// durable local store of sdk/attribution). It never throws at its caller and never waits.
#include <string>
#include <string_view>

#include "engine/core/Fwd.h"

namespace sdk::attribution {

enum class Environment { Sandbox, Production };

struct Config {
    std::string appToken;
    Environment environment = Environment::Production;
};

struct AdRevenue {
    std::string source;  // who reports it ("mediation_sdk")
    double revenue = 0;  // amount, in `currency`; finite and >= 0
    std::string currency;
    std::string network;
    std::string unit;
    std::string placement;
};

class AttributionService {
public:
    virtual ~AttributionService() = default;

    // Starts a session with the app's token.
    virtual void Start(const Config& config) = 0;
    // Records an event made from one event token.
    virtual void TrackEvent(std::string_view eventToken) = 0;
    virtual void TrackAdRevenue(const AdRevenue& revenue) = 0;
};

// The world's attribution service, made on first use.
[[nodiscard]] AttributionService& AttributionServiceOf(engine::World& world);

}  // namespace sdk::attribution
