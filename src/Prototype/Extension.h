#pragma once
// Extension operations of the level-flow framework.
namespace engine {
class EventData;
class PointerEventData;
}  // namespace engine

namespace Olvarn::Prototype::Extension {

// The same event data seen as pointer event data: nullptr for nullptr, and
// engine::InvalidCastError for event data of any other kind.
[[nodiscard]] engine::PointerEventData* ToPointer(engine::EventData* eventData);

}  // namespace Olvarn::Prototype::Extension
