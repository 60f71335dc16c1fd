/*
 * Turns a camera's settings and transform into matrices, rays and point conversions, and keeps the
 * process-wide list from which the current world's cameras are picked. Enabling and disabling a
 * camera maintain that list; Main and GetAllCameras filter it on each call. The conversions pass
 * through viewport fractions: pixels are mapped by pixelRect, then fractions become coordinates
 * from -1 to 1, view space and finally world space. Nothing is cached, so a change of setting,
 * transform or screen size shows in the next call.
 */
#include "engine/input/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Screen.h"

namespace engine {

namespace {
// Enabled cameras in enabling order; cameras leave it when disabled or destroyed.
std::vector<Camera*> gEnabledCameras;

// Lower limits that keep the projection's divisions away from zero: a perspective near clip, the
// far-minus-near range and the orthographic half height.
constexpr float kMinNearClip = 1e-5f;
constexpr float kMinClipGap = 1e-3f;
constexpr float kMinOrthographicSize = 1e-5f;

// The list is shared by all worlds, so each lookup must drop cameras of the others. With no
// current world the comparison is against null and no camera passes.
bool InCurrentWorld(const Camera& camera) noexcept {
    return &camera.world() == World::CurrentOrNull() && camera.isActiveAndEnabled();
}
}  // namespace

void Camera::VisitFields(FieldVisitor& v) {
    v("_fieldOfView", _fieldOfView);
    v("_orthographic", _orthographic);
    v("_orthographicSize", _orthographicSize);
    v("_nearClip", _nearClip);
    v("_farClip", _farClip);
    v("_clearColor", _clearColor);
    v("_depth", _depth);
    v("_cullingMask", _cullingMask);
    v("_viewport", _viewport);
}

void Camera::OnEnabled() {
    gEnabledCameras.push_back(this);
}

void Camera::OnDisabled() {
    // Erasing by value keeps the order of the remaining cameras, which decides between equal
    // depths.
    std::erase(gEnabledCameras, this);
}

Camera* Camera::Main() noexcept {
    Camera* best = nullptr;
    for (Camera* camera : gEnabledCameras) {
        if (!InCurrentWorld(*camera)) continue;
        // The strict comparison lets the camera enabled first win a tie.
        if (!best || camera->_depth < best->_depth) best = camera;
    }
    return best;
}

void Camera::GetAllCameras(std::vector<Camera*>& out) {
    // Insertion keeps equal depths in enabling order without the buffer a stable sort takes;
    // there are only ever a few cameras.
    out.clear();
    for (Camera* camera : gEnabledCameras) {
        if (!InCurrentWorld(*camera)) continue;
        // Walks back from the end past strictly greater depths only. Depths 1, 0, 1 in enabling
        // order give [1], then [0, 1], then [0, 1, 1] with the later 1 last.
        auto at = out.end();
        while (at != out.begin() && (*(at - 1))->_depth > camera->_depth) --at;
        out.insert(at, camera);
    }
}

Vec4 Camera::pixelRect() const noexcept {
    const auto w = static_cast<float>(Screen::width());
    const auto h = static_cast<float>(Screen::height());
    // The minimum of one pixel keeps aspect and ScreenToViewportPoint from dividing by zero. On a
    // 1080 by 1920 screen a viewport of (0, 0.5, 1, 0.5) gives (0, 960, 1080, 960), an aspect of
    // 1.125.
    return {_viewport.x * w, _viewport.y * h, std::max(1.f, _viewport.z * w),
            std::max(1.f, _viewport.w * h)};
}

float Camera::aspect() const noexcept {
    const Vec4 rect = pixelRect();
    return rect.z / rect.w;
}

Vec2 Camera::ClampedClips() const noexcept {
    // Only perspective needs a positive near clip, as it divides by depth; an orthographic one may
    // be zero or negative. A near clip of 0.3 with a far clip of 0.1 yields 0.3 and 0.301.
    const float nearClip = _orthographic ? _nearClip : std::max(_nearClip, kMinNearClip);
    return {nearClip, std::max(_farClip, nearClip + kMinClipGap)};
}

namespace {
// Half the view's height at distance 1, about 0.577 for 60 degrees. The clamp must match the one
// in projectionMatrix, or rays and points would drift from what is drawn.
float TanHalfFov(float degrees) noexcept {
    return std::tan(glm::radians(std::clamp(degrees, 0.01f, 179.f)) * 0.5f);
}
}  // namespace

Mat4 Camera::cameraToWorld() const {
    const Transform& t = transform();
    return glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // The inverse of cameraToWorld without a general matrix inversion: for a unit quaternion the
    // conjugate is the inverse rotation, and the two steps are undone in reverse order.
    return glm::mat4_cast(glm::conjugate(t.rotation())) * glm::translate(Mat4(1), -t.position());
}

Mat4 Camera::projectionMatrix() const noexcept {
    const Vec2 clips = ClampedClips();
    const float a = aspect();
    if (_orthographic) {
        // The size is a half height and the width follows from the aspect: size 5 at aspect 0.5625
        // spans -2.8125 to 2.8125 across.
        const float h = std::max(_orthographicSize, kMinOrthographicSize);
        return glm::orthoLH_NO(-h * a, h * a, -h, h, clips.x, clips.y);
    }
    return glm::perspectiveLH_NO(glm::radians(std::clamp(_fieldOfView, 0.01f, 179.f)), a, clips.x,
                                 clips.y);
}

Vec2 Camera::ScreenToViewportPoint(Vec2 s) const noexcept {
    const Vec4 r = pixelRect();
    // The result is not clamped: a pixel outside the camera's rectangle gives fractions below 0 or
    // above 1.
    return {(s.x - r.x) / r.z, (s.y - r.y) / r.w};
}

Vec2 Camera::ViewportToScreenPoint(Vec2 v) const noexcept {
    const Vec4 r = pixelRect();
    return {r.x + v.x * r.z, r.y + v.y * r.w};
}

Ray Camera::ScreenPointToRay(Vec2 screenPixels) const {
    return ViewportPointToRay(ScreenToViewportPoint(screenPixels));
}

// The rays and points below use the projection in closed form (not the inverted matrix), so
// they stay exact for far clip planes thousands of times the near one.
Ray Camera::ViewportPointToRay(Vec2 viewport) const {
    const Vec2 ndc = viewport * 2.f - 1.f;
    const float nearClip = ClampedClips().x;
    const float a = aspect();
    Vec3 origin;
    Vec3 direction;
    if (_orthographic) {
        const float h = std::max(_orthographicSize, kMinOrthographicSize);
        origin = {ndc.x * h * a, ndc.y * h, nearClip};
        direction = kForward;
    } else {
        const float t = TanHalfFov(_fieldOfView);
        // The point at depth 1 under the viewport point; scaling it by the near clip puts the
        // origin on the near plane, not at the camera.
        const Vec3 through{ndc.x * t * a, ndc.y * t, 1};
        origin = through * nearClip;
        direction = glm::normalize(through);
    }
    const Mat4 toWorld = cameraToWorld();
    // The fourth component is 1 for the origin, so the camera's position is added, and 0 for the
    // direction, so it is only rotated.
    return {Vec3(toWorld * Vec4(origin, 1)), glm::normalize(Vec3(toWorld * Vec4(direction, 0)))};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Vec3 view = Vec3(viewMatrix() * Vec4(world, 1));
    const float a = aspect();
    Vec2 ndc;
    if (_orthographic) {
        const float h = std::max(_orthographicSize, kMinOrthographicSize);
        ndc = {view.x / (h * a), view.y / h};
    } else {
        const float t = TanHalfFov(_fieldOfView);
        // Dividing by depth makes far things small. Behind the camera the sign of view.z flips x
        // and y, so callers must check the returned z first.
        ndc = {view.x / (view.z * t * a), view.y / (view.z * t)};
    }
    return {(ndc + 1.f) * 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 v = WorldToViewportPoint(world);
    return {ViewportToScreenPoint({v.x, v.y}), v.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewportPoint) const {
    const Vec2 ndc = Vec2(viewportPoint) * 2.f - 1.f;
    const float z = viewportPoint.z;
    const float a = aspect();
    Vec3 view;
    if (_orthographic) {
        const float h = std::max(_orthographicSize, kMinOrthographicSize);
        view = {ndc.x * h * a, ndc.y * h, z};
    } else {
        const float t = TanHalfFov(_fieldOfView);
        // Undoes the division in WorldToViewportPoint by multiplying with the same z; the two must
        // change together.
        view = {ndc.x * t * a * z, ndc.y * t * z, z};
    }
    return Vec3(cameraToWorld() * Vec4(view, 1));
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screenPoint) const {
    return ViewportToWorldPoint({ScreenToViewportPoint(Vec2(screenPoint)), screenPoint.z});
}

std::array<Plane, 6> Camera::FrustumPlanes() const {
    // Rows of the view-projection matrix combine into the clip-space bounds -w <= x, y, z <= w.
    const Mat4 m = viewProjectionMatrix();
    // glm indexes by column first, so a row is gathered across the four columns.
    const auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 w = row(3);
    // Each inequality becomes a plane: -w <= x means w + x >= 0, which is row 3 plus row 0, the
    // left plane. Points inside give positive values, hence the inward normals.
    const std::array<Vec4, 6> raw{w + row(0), w - row(0), w + row(1),
                                  w - row(1), w + row(2), w - row(2)};
    std::array<Plane, 6> planes;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const Vec3 n(raw[i]);
        const float length = glm::length(n);
        // Dividing the offset by the normal's length as well keeps the plane in place and makes
        // its values distances in world units.
        planes[i] = {n / length, raw[i].w / length};
    }
    return planes;
}

}  // namespace engine
