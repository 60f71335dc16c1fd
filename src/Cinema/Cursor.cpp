/*
 * Draws a hand sprite on an overlay canvas in place of the system pointer, as a SettingData asset
 * describes. Init builds the canvas children or finds them again, and OnFrame does nothing until
 * that has worked. Each frame OnFrame places the hand, starts routines for sprite swaps, the tap
 * mark and fades, and sets visibility by DisplayType; last, it matches the system pointer to the
 * result. The swap routines share _changing and the fades share _alpha, and both fetch the image
 * again after each wait.
 */
#include "src/Cinema/Cursor.h"

#include <algorithm>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/Cinema/ImageExt.h"
#include "src/Cinema/SettingData.h"

namespace Cinema {
namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kStepSeconds = 0.01f;

}  // namespace

void Cursor::Init() {
    // Registered here too, so the load below doesn't depend on RegisterCinemaTypes having run.
    engine::SettingsAssetTypes::Register<SettingData>();
    _settingData = engine::Resources::Load<SettingData>(SettingData::kResourcePath);
    if (!_settingData) return;
    engine::SceneObject& self = sceneObject();
    // A Canvas on the object means the children already exist. They are found by index, so the
    // hand must stay child 0 and the centre mark child 1, the order in which they are created
    // below.
    if (self.GetComponent<engine::Canvas>()) {
        _initialized = true;
        _cursorGameObject = &transform().GetChild(0).sceneObject();
        _centerGameObject = &transform().GetChild(1).sceneObject();
        _cursorImage = _cursorGameObject->GetComponent<engine::Image>();
        _rectTransform = _cursorGameObject->GetComponent<engine::RectTransform>();
        return;
    }
    auto& canvas = self.AddComponent<engine::Canvas>();
    canvas.SetRenderMode(engine::CanvasRenderMode::ScreenSpaceOverlay);
    canvas.SetSortingOrder(kSortingOrder);
    self.AddComponent<engine::CanvasScaler>();

    _cursorGameObject = &world().CreateObject("Cusor", &transform());
    engine::SceneObject& center = world().CreateObject("CenterImage", &transform());
    _centerGameObject = &center;
    auto& centerImage = center.AddComponent<engine::Image>();
    centerImage.SetSprite(engine::Sprite::Load(kCenterCircleResource));
    centerImage.SetColor({1, 0, 0, 1});
    // Neither image takes raycasts: the hand follows the pointer, so it would otherwise catch the
    // hits meant for the UI beneath it.
    centerImage.SetRaycastTarget(false);
    center.transform().SetLocalScale({0.1f, 0.1f, 0.1f});
    center.transform().SetLocalPosition({0, 0, 0});

    // Without a normal sprite the hand gets no Image, so OnFrame returns early although
    // _initialized becomes true.
    if (!_settingData->normalHand) {
        engine::LogError("カーソル画像が設定されていないよ！");
    } else {
        auto& image = _cursorGameObject->AddComponent<engine::Image>();
        image.SetSprite(_settingData->normalHand);
        image.SetNativeSize();
        image.SetRaycastTarget(false);
        _cursorImage = &image;
        _rectTransform = _cursorGameObject->GetComponent<engine::RectTransform>();
    }
    _initialized = true;
}

void Cursor::OnFrame() {
    engine::Image* image = _cursorImage.get();
    if (!_initialized || !image) return;
    const SettingData& s = *_settingData;
    engine::Transform& hand = _cursorGameObject->transform();
    const engine::Vec2 pointer = engine::Input::pointerPosition();

    hand.SetLocalRotation(glm::angleAxis(s.angle * kRadiansPerDegree, engine::Vec3(0, 0, 1)));
    _rectTransform->SetPivot(s.center);
    // A negative x scale mirrors the hand: scale 0.5 with flip gives (-0.5, 0.5, 0.5).
    hand.SetLocalScale({s.flip ? -s.scale : s.scale, s.scale, s.scale});

    const int width = engine::Screen::width(), height = engine::Screen::height();
    const bool outside = pointer.x < 0 || pointer.y < 0 || pointer.x > static_cast<float>(width) ||
                         pointer.y > static_cast<float>(height);
    // With the pointer off screen the hand keeps its last position, unless backToCenter sends it
    // towards the middle. A pointer exactly on the edge still counts as inside.
    if (!outside || s.backToCenter) {
        const engine::Vec3 target =
            outside ? engine::Vec3(static_cast<float>(width / 2), static_cast<float>(height / 2), 0)
                    : engine::Vec3(pointer, 0);
        // Fraction of the remaining distance covered per frame, not per second: at 0.25 a gap of
        // 100 shrinks to 75, then 56.25. 1 jumps straight to the target and 0 never moves.
        const float t = std::clamp(s.smooth, 0.f, 1.f);
        const engine::Vec3 current = hand.position();
        hand.SetPosition(current + (target - current) * t);
    }

    const bool down = engine::Input::PointerDown(), up = engine::Input::PointerUp();
    if (down && s.tapedHand) {
        engine::StartRoutine(*this, ChangeCursorImage(true));
        if (s.tapedEffect) engine::StartRoutine(*this, CoPlayTapEffect());
    }
    if (up) engine::StartRoutine(*this, ChangeCursorImage(false));

    // Shared by the pointer and C key fade modes. The hand must be active before it fades in, and
    // after fading out it stays active and is merely transparent.
    const auto fadeWith = [&](bool wentDown, bool wentUp) {
        if (wentDown) {
            _cursorGameObject->SetActive(true);
            ImageExt::SetAlpha(*image, -0.1f);
            engine::StartRoutine(*this, FadeIn());
        }
        if (wentUp) {
            ImageExt::SetAlpha(*image, 1.1f);
            engine::StartRoutine(*this, FadeOut());
        }
    };
    switch (s.DisplayType) {
        case 0:
            _cursorGameObject->SetActive(true);
            break;
        case 1:
            _cursorGameObject->SetActive(engine::Input::PointerHeld());
            break;
        case 2:
            fadeWith(down, up);
            break;
        case 3:
            _cursorGameObject->SetActive(engine::Input::KeyHeld(engine::Key::C));
            break;
        case 4:
            fadeWith(engine::Input::KeyDown(engine::Key::C), engine::Input::KeyUp(engine::Key::C));
            break;
        default:
            break;
    }
    // The modes without a fade restore full opacity every frame, so a value left by an earlier
    // fade can't keep the hand hidden.
    if (s.DisplayType != 2 && s.DisplayType != 4) ImageExt::SetAlpha(*image, 1);
    _centerGameObject->SetActive(s.centerAdjustment);
    UpdateSystemPointer();
}

// Swaps to the pressed or the normal sprite after the configured delay. _changing is true only
// while a press waits for its swap, which tells a release that the pressed sprite is still to
// come.
engine::Routine Cursor::ChangeCursorImage(bool ontaped) {
    if (ontaped) {
        if (_settingData->delayInSpeed != 0) {
            _changing = true;
            co_await engine::WaitSeconds{_settingData->delayInSpeed};
            _changing = false;
        }
        if (engine::Image* image = _cursorImage.get()) image->SetSprite(_settingData->tapedHand);
    } else {
        // Keeps a quick tap in order. With delayInSpeed 0.2, a press at 0 s swaps at about 0.2 s;
        // a release at 0.05 s waits until about 0.25 s, then delayOutSpeed, so the normal sprite
        // comes last.
        if (_changing) co_await engine::WaitSeconds{_settingData->delayInSpeed};
        if (_settingData->delayOutSpeed != 0)
            co_await engine::WaitSeconds{_settingData->delayOutSpeed};
        if (engine::Image* image = _cursorImage.get()) image->SetSprite(_settingData->normalHand);
    }
}

// Reuses one mark object for all taps: it is placed on the hand at zero scale, then detached at
// the end of the frame and grown.
engine::Routine Cursor::CoPlayTapEffect() {
    const SettingData& s = *_settingData;
    engine::Transform& hand = _cursorGameObject->transform();
    if (!_tappedEffectGameObject.get()) {
        engine::SceneObject& mark = world().CreateObject("TappedEffect", &hand);
        auto& markImage = mark.AddComponent<engine::Image>();
        markImage.SetSprite(s.tapedEffect);
        markImage.SetRaycastTarget(false);
        _tappedEffectGameObject = &mark;
    } else if (auto* markImage = _tappedEffectGameObject->GetComponent<engine::Image>()) {
        markImage->SetSprite(s.tapedEffect);
        markImage->SetColor(s.tapedEffectColor);
        markImage->SetNativeSize();
    }
    engine::Transform& mark = _tappedEffectGameObject->transform();
    mark.SetParent(&hand, true);
    mark.SetLocalPosition({0, 0, 0});
    mark.SetLocalScale({0, 0, 0});
    _tappedEffectGameObject->SetActive(true);
    co_await engine::EndOfFrame{};
    // Left where the press happened while the hand moves on.
    mark.SetParent(&transform(), true);
    // Grows the mark to scale 2, then hides it for the next tap. effectSpeed 5 adds 0.5 per step,
    // so it takes four steps; the speed must be above 0 for the loop to end this way. The mark is
    // checked on each pass because it may be destroyed during a wait.
    for (;;) {
        if (!_tappedEffectGameObject.get()) co_return;
        if (mark.localScale().x < 2) {
            const float step = _settingData->effectSpeed * 0.1f;
            mark.SetLocalScale(mark.localScale() + engine::Vec3(step, step, step));
            co_await engine::WaitSeconds{kStepSeconds};
        } else {
            _tappedEffectGameObject->SetActive(false);
            co_return;
        }
    }
}

engine::Routine Cursor::FadeIn() {
    for (;;) {
        _alpha += world().time().deltaTime * _settingData->fadeInSpeed;
        if (engine::Image* image = _cursorImage.get()) ImageExt::SetAlpha(*image, _alpha);
        if (_alpha > 1) co_return;
        co_await engine::WaitSeconds{kStepSeconds};
    }
}

engine::Routine Cursor::FadeOut() {
    for (;;) {
        _alpha -= world().time().deltaTime * _settingData->fadeOutSpeed;
        if (engine::Image* image = _cursorImage.get()) ImageExt::SetAlpha(*image, _alpha);
        if (_alpha < 0) co_return;
        co_await engine::WaitSeconds{kStepSeconds};
    }
}

// Hides the system pointer only while the hand is really visible, so a hand that is inactive or
// faded to zero brings it back. Screen is called only when that changes.
void Cursor::UpdateSystemPointer() {
    const engine::Image* image = _cursorImage.get();
    const bool shows = image && _cursorGameObject->activeInHierarchy() && image->color().a > 0;
    if (shows == _hidesSystemPointer) return;
    _hidesSystemPointer = shows;
    engine::Screen::SetSystemPointerVisible(!shows);
}

// Gives the system pointer back, but only if this cursor hid it. Clearing the flag makes a second
// call, such as the one from OnDestroyed, do nothing.
void Cursor::OnDisabled() {
    if (!_hidesSystemPointer) return;
    _hidesSystemPointer = false;
    engine::Screen::SetSystemPointerVisible(true);
}

void Cursor::OnDestroyed() {
    OnDisabled();
}

}  // namespace Cinema
