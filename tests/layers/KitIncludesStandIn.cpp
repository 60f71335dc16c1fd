// The ad kit reaching past the services' interfaces into a stand-in: must not build.
#include "sdk/services/MediationService.h"

// The interface resolves (the alias keeps the includes apart, in this order).
using Service = sdk::mediation::MediationService;
#include "sdk/mediation/MediationSdk.h"
