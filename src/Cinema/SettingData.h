#pragma once
// The capture cursor's settings asset, loaded from the resource "CursorSetting". The cursor
// reads it afresh every frame, so changes take effect at once.
#include <memory>

#include "engine/assets/Resources.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace Cinema {

class SettingData final : public engine::SettingsAsset {
public:
    ENGINE_SETTINGS_ASSET(SettingData)
    static constexpr const char* kResourcePath = "CursorSetting";

    // The hand shown normally; required.
    std::shared_ptr<engine::Sprite> normalHand;
    // The hand while pressed; none turns off the swap and the tap mark.
    std::shared_ptr<engine::Sprite> tapedHand;
    // 0 always shown, 1 while pressed, 2 fades in and out with each press, 3 while the key C is
    // held, 4 fades with the key C; other values leave the hand as it is.
    std::int32_t DisplayType = 0;
    // Fraction of the way to the pointer covered each frame, used clamped to [0, 1].
    float smooth = 1;
    float scale = 1;
    float angle = 0;                // degrees, in the screen plane
    bool flip = false;              // mirror horizontally
    bool centerAdjustment = false;  // show the centre marker
    // The point of the picture that sits on the pointer, as fractions of its width and height.
    engine::Vec2 center{0.5f, 0.5f};
    float fadeInSpeed = 10;   // opacity gained per second
    float fadeOutSpeed = 10;  // opacity lost per second
    float delayInSpeed = 0;   // seconds from a press to the pressed picture
    float delayOutSpeed = 0;  // seconds from a release to the normal picture
    // While the pointer is off the screen, glide to the screen centre instead of staying.
    bool backToCenter = false;
    // The tap mark's picture; none turns the tap mark off.
    std::shared_ptr<engine::Sprite> tapedEffect;
    engine::Color tapedEffectColor = engine::Color::White();
    float effectSpeed = 1;  // tap mark growth per step, in tenths of its scale

    void VisitFields(engine::FieldVisitor& visitor) override;
};

}  // namespace Cinema
