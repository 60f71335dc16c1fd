#pragma once
#include "engine/input/Fwd.h"
// Extension operations of the level-flow framework.

namespace Olvarn::Prototype::Extension {

// The same event data seen as pointer event data: nullptr for nullptr, and
// engine::InvalidCastError for event data of any other kind.
[[nodiscard]] engine::PointerEventData* ToPointer(engine::EventData* eventData);

}  // namespace Olvarn::Prototype::Extension
