#pragma once
// Declarations of the services' interface types, for headers that only name them.

namespace sdk::mediation {
class MediationService;
struct AdInfo;
struct ErrorInfo;
}  // namespace sdk::mediation

namespace sdk::attribution {
class AttributionService;
}  // namespace sdk::attribution
