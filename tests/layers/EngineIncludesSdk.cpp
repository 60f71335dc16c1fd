// An engine file reaching into a service stand-in: must not build.
#include "engine/core/SceneObject.h"
#include "sdk/mediation/MediationSdk.h"
