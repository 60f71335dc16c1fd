/*
 * Narrows general event data to pointer event data with a checked cast.
 */
#include "src/Prototype/Extension.h"

#include "engine/core/Errors.h"
#include "engine/input/PointerEventData.h"

namespace Olvarn::Prototype::Extension {

engine::PointerEventData* ToPointer(engine::EventData* eventData) {
    // With null handled here, a null cast result below can only mean the wrong type.
    if (!eventData) return nullptr;
    auto* pointer = dynamic_cast<engine::PointerEventData*>(eventData);
    if (!pointer) {
        throw engine::InvalidCastError(std::string("Extension::ToPointer: the event data is a ") +
                                       engine::detail::DemangledName(typeid(*eventData)) +
                                       ", not pointer event data");
    }
    return pointer;
}

}  // namespace Olvarn::Prototype::Extension
