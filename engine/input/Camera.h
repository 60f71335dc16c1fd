#pragma once
// Cameras: where the scene is seen from, how it is projected, and the conversions between
// world points, screen pixels and viewport fractions that pointer input and drawing share.
//
// Spaces. The camera looks along its transform's +z (forward) with +y up and +x right; its
// transform's scale is ignored. Screen points are pixels from the lower-left corner of the
// screen, y up. Viewport points are fractions of the camera's own viewport rectangle, (0, 0) at
// its lower-left corner and (1, 1) at its upper-right. The z of a screen or viewport point is
// the distance in world units in front of the camera, measured along its forward axis.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Plane.h"

namespace engine {

class Camera final : public Component {
public:
    ENGINE_COMPONENT(Camera)

    // --- Settings (saved) ---
    // Vertical field of view in degrees, used in perspective; clamped to [0.01, 179] when used.
    [[nodiscard]] float fieldOfView() const noexcept { return _fieldOfView; }
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    [[nodiscard]] bool orthographic() const noexcept { return _orthographic; }
    void SetOrthographic(bool orthographic) { _orthographic = orthographic; }
    // Half the height of the view in world units, used when orthographic.
    [[nodiscard]] float orthographicSize() const noexcept { return _orthographicSize; }
    void SetOrthographicSize(float halfHeight) { _orthographicSize = halfHeight; }
    // Clip distances in world units along forward; a far clip not beyond the near clip is
    // moved just beyond it when used.
    [[nodiscard]] float nearClip() const noexcept { return _nearClip; }
    [[nodiscard]] float farClip() const noexcept { return _farClip; }
    void SetClipPlanes(float nearClip, float farClip) {
        _nearClip = nearClip;
        _farClip = farClip;
    }
    [[nodiscard]] Color clearColor() const noexcept { return _clearColor; }
    void SetClearColor(Color color) { _clearColor = color; }
    // Draw order: cameras with a lower depth draw first; later ones draw over them.
    [[nodiscard]] float depth() const noexcept { return _depth; }
    void SetDepth(float depth) { _depth = depth; }
    // Layers this camera draws (and its physics raycaster hits by default).
    [[nodiscard]] LayerMask cullingMask() const noexcept {
        return static_cast<LayerMask>(_cullingMask);
    }
    void SetCullingMask(LayerMask mask) { _cullingMask = static_cast<std::int32_t>(mask); }
    // The part of the screen drawn to, as fractions (x, y, width, height) from the lower left.
    [[nodiscard]] Vec4 viewport() const noexcept { return _viewport; }
    void SetViewport(Vec4 viewport) { _viewport = viewport; }

    // --- Derived from the settings and the Screen size, read at each call ---
    // The viewport in screen pixels (x, y, width, height); width and height at least 1.
    [[nodiscard]] Vec4 pixelRect() const noexcept;
    // Width over height of the pixel rectangle.
    [[nodiscard]] float aspect() const noexcept;
    // World to view space (view space: +z forward, +y up, +x right, no scale).
    [[nodiscard]] Mat4 viewMatrix() const;
    // View space to OpenGL clip space (depth -1 at the near clip, +1 at the far clip).
    [[nodiscard]] Mat4 projectionMatrix() const noexcept;
    [[nodiscard]] Mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

    // The ray from the near clip plane through a screen point, direction normalised. In
    // perspective the rays fan out from the camera; orthographic rays are parallel to forward.
    [[nodiscard]] Ray ScreenPointToRay(Vec2 screenPixels) const;
    [[nodiscard]] Ray ViewportPointToRay(Vec2 viewport) const;
    // (x, y) pixels and z = distance in front of the camera; z <= 0 for points behind it, whose
    // x and y are then not meaningful.
    [[nodiscard]] Vec3 WorldToScreenPoint(Vec3 world) const;
    [[nodiscard]] Vec3 WorldToViewportPoint(Vec3 world) const;
    // The world point z units in front of the camera under the screen/viewport point (x, y).
    [[nodiscard]] Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;
    [[nodiscard]] Vec3 ViewportToWorldPoint(Vec3 viewportPoint) const;
    [[nodiscard]] Vec2 ScreenToViewportPoint(Vec2 screenPixels) const noexcept;
    [[nodiscard]] Vec2 ViewportToScreenPoint(Vec2 viewport) const noexcept;

    // The six view planes in the order left, right, bottom, top, near, far, normals pointing
    // into the view volume (test boxes with BoundsInsidePlanes).
    [[nodiscard]] std::array<Plane, 6> FrustumPlanes() const;

    // The scene's main camera: among the enabled cameras on active objects of the current world,
    // the one with the lowest depth (the first enabled of equal depths); nullptr when there is
    // none.
    [[nodiscard]] static Camera* Main() noexcept;
    // Every enabled camera of the current world in draw order: by depth, then enabling order.
    static void GetAllCameras(std::vector<Camera*>& out);

    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    [[nodiscard]] Mat4 cameraToWorld() const;
    [[nodiscard]] Vec2 ClampedClips() const noexcept;

    float _fieldOfView = 60;
    bool _orthographic = false;
    float _orthographicSize = 5;
    float _nearClip = 0.3f;
    float _farClip = 1000;
    Color _clearColor{0.19f, 0.30f, 0.47f, 1};
    float _depth = 0;
    std::int32_t _cullingMask = -1;  // every layer; saved as an int32 bit pattern
    Vec4 _viewport{0, 0, 1, 1};
};

}  // namespace engine
