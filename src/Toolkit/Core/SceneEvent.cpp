/*
 * Delivers one saved call by messaging its target object; a result of zero handlers is logged and
 * does not stop the caller.
 */
#include "src/Toolkit/Core/SceneEvent.h"

#include "engine/core/Log.h"

namespace Olvarn {

void SceneEventCall::Send(const engine::MessageArgument& argument) const {
    engine::SceneObject& object = *target;
    if (object.SendMessage(message, argument) == 0) {
        engine::LogWarning(engine::Str("scene event: no component of '", object.name(),
                                       "' handles '", message, "'"));
    }
}

}  // namespace Olvarn
