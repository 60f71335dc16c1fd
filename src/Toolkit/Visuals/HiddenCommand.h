#pragma once
// A hidden gesture for testing builds (Olvarn.HiddenCommand; the publisher kit's tap pattern is
// another component): four fingers held in the four corners of the screen for longer than
// `_waitDuration` scaled seconds raise `_onOpen`, and again after every further such stretch while
// they stay. Any frame without exactly one touch in each corner zone starts the count anew (see
// Input::FourCornersTouched for the zones).
#include "engine/core/Component.h"
#include "src/Toolkit/Core/SceneEvent.h"

namespace Olvarn {

class HiddenCommand final : public engine::Component {
public:
    ENGINE_COMPONENT_NAMED(HiddenCommand, "Olvarn.HiddenCommand")

    [[nodiscard]] SceneEvent<>& onOpen() noexcept { return _onOpen; }
    // Scaled seconds the corners have been held so far.
    [[nodiscard]] float debuggerTime() const noexcept { return _debuggerTime; }
    [[nodiscard]] float waitDuration() const noexcept { return _waitDuration; }

    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    // この秒数の間、画面の4隅を長押しし続けると隠しコマンドが発動する。
    float _waitDuration = 10;
    // 隠しコマンドが実行された際に呼ばれるコールバック
    SceneEvent<> _onOpen;
    float _debuggerTime = 0;
};

}  // namespace Olvarn
