#include "src/Puzzle/LevelFraming.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Transform.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/Manager.h"

namespace MorvanePuzzle {

void LevelFraming::Fit(engine::Camera& camera, const engine::Bounds& box, Insets insets) {
    engine::Transform& eye = camera.transform();
    const engine::Vec3 right = eye.right(), up = eye.up(), forward = eye.forward();
    const float tanV = std::tan(glm::radians(std::clamp(camera.fieldOfView(), 0.01f, 179.f)) / 2);
    const float tanH = tanV * camera.aspect();
    const float tanSide = (1 - 2 * insets.sides) * tanH;
    const float tanTop = (1 - 2 * insets.top) * tanV, tanBottom = (1 - 2 * insets.bottom) * tanV;
    // Each corner p must lie inside the four view planes; in the eye's axes, with the eye at c,
    // that is c.x - tanSide c.z >= p.x - tanSide p.z, and likewise for the other three.
    constexpr float kLow = -std::numeric_limits<float>::max();
    float kRight = kLow, kLeft = kLow, kTop = kLow, kBottom = kLow;
    const engine::Vec3 lo = box.min(), hi = box.max();
    for (int i = 0; i < 8; ++i) {
        const engine::Vec3 p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const float x = glm::dot(p, right), y = glm::dot(p, up), z = glm::dot(p, forward);
        kRight = std::max(kRight, x - tanSide * z);
        kLeft = std::max(kLeft, -x - tanSide * z);
        kTop = std::max(kTop, y - tanTop * z);
        kBottom = std::max(kBottom, -y - tanBottom * z);
    }
    // As near as both pairs of planes allow, centred between the pair that leaves room.
    const float z =
        std::min(-(kRight + kLeft) / (2 * tanSide), -(kTop + kBottom) / (tanTop + tanBottom));
    const float x = ((kRight + tanSide * z) + (-kLeft - tanSide * z)) / 2;
    const float y = ((kTop + tanTop * z) + (-kBottom - tanBottom * z)) / 2;
    eye.SetPosition(right * x + up * y + forward * z);
}

void LevelFraming::OnAfterFrame() {
    auto* camera = sceneObject().GetComponent<engine::Camera>();
    auto* level = _manager ? dynamic_cast<Level*>(_manager->currentLevel()) : nullptr;
    if (!camera || !level) return;
    const float scale = _canvas ? _canvas->scaleFactor() : 1.f;
    // Clear of a notch and a home bar too.
    const engine::ScreenInsets safe = engine::Screen::safeInsets();
    const auto width = static_cast<float>(engine::Screen::width()),
               height = static_cast<float>(engine::Screen::height());
    const float top = std::min(0.4f, (safe.top + _topInset * scale) / height);
    const float bottom = std::min(0.4f, safe.bottom / height),
                sides = std::min(0.4f, std::max(safe.left, safe.right) / width);
    Fit(*camera, level->contentBounds(),
        {.top = top + _margin, .bottom = bottom + _margin, .sides = sides + _margin});
}

void LevelFraming::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_manager", _manager);
    visitor("_canvas", _canvas);
    visitor("_topInset", _topInset);
    visitor("_margin", _margin);
}

}  // namespace MorvanePuzzle
