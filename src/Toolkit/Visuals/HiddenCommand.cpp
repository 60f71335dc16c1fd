#include "src/Toolkit/Visuals/HiddenCommand.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Olvarn {

void HiddenCommand::OnFrame() {
    if (engine::Input::FourCornersTouched()) {
        _debuggerTime += world().time().deltaTime;
    } else {
        _debuggerTime = 0;
    }
    if (_debuggerTime > _waitDuration) {
        _debuggerTime = 0;
        _onOpen.Raise();
    }
}

void HiddenCommand::VisitFields(engine::FieldVisitor& v) {
    v("_waitDuration", _waitDuration);
    v("_onOpen", _onOpen);
}

}  // namespace Olvarn
