#pragma once
// The capture cursor: a hand drawn over the whole game (above every canvas and the ad screens)
// so that recorded gameplay shows where the player touches. It follows the polled pointer,
// shows a pressed picture while the pointer is down, is shown always, while pressed, or fading
// with each press (or with the key C), and plays a growing tap mark where each press happened.
// Put it on an object of its own (with no children); its settings come from the resource
// "CursorSetting". While the hand shows, the platform's own pointer is hidden.
//
// Object tree it builds: its own object carries an overlay canvas (sorting order 1000); child 0
// is the hand "Cusor", child 1 the centre marker "CenterImage"; the tap mark "TappedEffect" is
// made at the first tap and afterwards lives as the last child between taps.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Fwd.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Fwd.h"

namespace Cinema {

class SettingData;

class Cursor final : public engine::Component {
public:
    ENGINE_COMPONENT(Cursor)

    static constexpr int kSortingOrder = 1000;
    static constexpr const char* kCenterCircleResource = "CenterCircle";

    // Loads the settings and builds (or, after a first set-up, finds again) the object tree.
    // Without the settings asset nothing is built and the cursor stays inert; without a normal
    // hand picture an error is logged and no hand is made.
    void Init();

    // --- Run-time state, for tests and debugging ---
    [[nodiscard]] bool initialized() const noexcept { return _initialized; }
    [[nodiscard]] engine::SceneObject* handObject() const noexcept {
        return _cursorGameObject.get();
    }
    [[nodiscard]] engine::SceneObject* centerObject() const noexcept {
        return _centerGameObject.get();
    }
    [[nodiscard]] engine::SceneObject* tapMarkObject() const noexcept {
        return _tappedEffectGameObject.get();
    }
    [[nodiscard]] engine::Image* handImage() const noexcept { return _cursorImage.get(); }
    [[nodiscard]] float alpha() const noexcept { return _alpha; }

protected:
    void OnEnabled() override { Init(); }
    void OnDisabled() override;
    void OnDestroyed() override;
    void OnFrame() override;

private:
    engine::Routine ChangeCursorImage(bool ontaped);
    engine::Routine CoPlayTapEffect();
    engine::Routine FadeIn();
    engine::Routine FadeOut();
    // Hides the platform's pointer exactly while the hand can be seen.
    void UpdateSystemPointer();

    engine::Handle<engine::SceneObject> _cursorGameObject;
    engine::Handle<engine::SceneObject> _centerGameObject;
    engine::Handle<engine::SceneObject> _tappedEffectGameObject;
    engine::Handle<engine::Image> _cursorImage;
    std::shared_ptr<SettingData> _settingData;
    engine::Handle<engine::RectTransform> _rectTransform;
    bool _initialized = false;
    float _alpha = 0;        // what the fades step; never clamped
    bool _changing = false;  // a delayed swap to the pressed picture is waiting
    bool _hidesSystemPointer = false;
};

}  // namespace Cinema
