/*
 * Adds up frame time while the corner touch lasts and raises an event once the sum passes the
 * wait.
 */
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
        // Resetting before the event makes the next raise need a full new wait, and handlers
        // already read a count of 0.
        _debuggerTime = 0;
        _onOpen.Raise();
    }
}

void HiddenCommand::VisitFields(engine::FieldVisitor& v) {
    v("_waitDuration", _waitDuration,
      {.heading = "この秒数の間、画面の4隅を長押しし続けると隠しコマンドが発動する。"});
    v("_onOpen", _onOpen, {.heading = "隠しコマンドが実行された際に呼ばれるコールバック"});
}

}  // namespace Olvarn
