#pragma once
// Draws the world once per frame in FramePhase::Render: simulates particle systems, gathers
// every enabled renderer for each camera (in depth order, filtered by the camera's culling mask
// and by its view: renderers whose world box lies wholly outside it are left out),
// adds the screen overlays (canvases, immediate-mode screens; renderers that draw over the
// canvases join them there, carried to the screen through their camera) and hands the frame to
// the back end. The back end is the null one until a host installs another.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Fwd.h"
#include "engine/render/Fwd.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class RenderSystem final : public WorldSystem {
public:
    explicit RenderSystem(World& world);
    ~RenderSystem() override;

    [[nodiscard]] RenderBackend& backend() noexcept { return *_backend; }
    // Replaces the back end (nullptr: a new null back end).
    void SetBackend(std::unique_ptr<RenderBackend> backend);

    // Ambient light added to every lit mesh: the same from every side.
    [[nodiscard]] Color ambientColor() const noexcept { return _ambient; }
    void SetAmbientColor(Color color) noexcept { _ambient = _ambientGround = color; }
    // Ambient light from a sky and a ground: `sky` on faces turned up, `ground` on faces turned
    // down, a blend between, so no face of a lit mesh is left without light.
    void SetHemisphereAmbient(Color sky, Color ground) noexcept {
        _ambient = sky;
        _ambientGround = ground;
    }
    [[nodiscard]] Color ambientGroundColor() const noexcept { return _ambientGround; }

    // A vertical gradient behind the world of every camera that clears its colour, from `top` at
    // the top of its view to `bottom` at the bottom (instead of the camera's plain clear colour).
    void SetSkyGradient(Color top, Color bottom) noexcept {
        _skyGradient = true;
        _skyTop = top;
        _skyBottom = bottom;
    }
    void ClearSkyGradient() noexcept { _skyGradient = false; }
    [[nodiscard]] bool skyGradient() const noexcept { return _skyGradient; }

    // Overlays drawn over the cameras, lowest `order` first; each appends overlay batches to the
    // frame. Returns an id for RemoveOverlay.
    using OverlayBuilder = std::function<void(RenderFrame& frame)>;
    int AddOverlay(int order, OverlayBuilder builder);
    void RemoveOverlay(int id);
    // Called as every frame's render starts, before the world is drawn, to draw that frame's
    // gizmos (engine::Gizmos): the inspector's overlay. An empty function draws none.
    void SetGizmoDrawer(std::function<void()> draw) { _gizmoDrawer = std::move(draw); }

    // Builds and submits one frame now (the Render phase does this every frame).
    void Render();
    // The frame last handed to the back end.
    [[nodiscard]] const RenderFrame& lastFrame() const noexcept { return _frame; }
    [[nodiscard]] std::int64_t framesRendered() const noexcept { return _framesRendered; }

    // Writes the last frame to a PNG file. False, with the reason logged, when the back end keeps
    // no pixels or the file cannot be written.
    bool SaveScreenshot(const std::filesystem::path& path);
    // The last frame's pixels (RGBA8, rows top first); false when the back end keeps none.
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);

    // A debug line until game time `until` (DebugDraw::Line adds them); lines drawn this frame
    // and past their time are dropped after it.
    void AddDebugLine(Vec3 from, Vec3 to, Color color, double until);
    [[nodiscard]] std::size_t debugLineCount() const noexcept { return _debugLines.size(); }
    struct DebugLine {
        Vec3 from, to;
        Color color;
        double until;
    };
    [[nodiscard]] const std::vector<DebugLine>& debugLines() const noexcept { return _debugLines; }

    // Renderers and lights register themselves while enabled.
    void Register(Renderer& renderer);
    void Unregister(Renderer& renderer);
    void Register(Light& light);
    void Unregister(Light& light);
    [[nodiscard]] const std::vector<Renderer*>& renderers() const noexcept { return _renderers; }
    // The first enabled, active light, or nullptr.
    [[nodiscard]] Light* mainLight() const noexcept;

private:
    struct Overlay {
        int id;
        int order;
        OverlayBuilder builder;
    };
    struct SortItem {
        Renderer* renderer;
        int order;
        float distance;
        std::uint32_t sequence;
    };
    struct OverCanvasItem {
        Renderer* renderer;
        std::uint32_t pass;  // index into the frame's cameras
        Vec3 eyePosition, eyeRight, eyeUp;
    };
    void BuildCameraPasses();
    // The overlay batches of the renderers that draw over the canvases.
    void AppendOverCanvases();
    // Appends the triangles of a sprite, line or particle renderer; returns its texture.
    const Texture* AppendFlat(Renderer& renderer, Vec3 eyePosition, Vec3 eyeRight, Vec3 eyeUp);

    World& _world;
    std::unique_ptr<RenderBackend> _backend;
    Color _ambient{0.25f, 0.25f, 0.25f, 1};
    Color _ambientGround{0.25f, 0.25f, 0.25f, 1};
    bool _skyGradient = false;
    Color _skyTop = Color::Black(), _skyBottom = Color::Black();
    std::vector<Renderer*> _renderers;
    std::vector<ParticleSystem*> _particleSystems;
    std::vector<Light*> _lights;
    std::vector<Overlay> _overlays;
    std::function<void()> _gizmoDrawer;
    int _nextOverlayId = 1;
    RenderFrame _frame;
    std::vector<Camera*> _camerasInternal;
    std::vector<SortItem> _sortInternal;
    std::vector<MeshDraw> _transparentMeshesInternal;
    std::vector<OverCanvasItem> _overCanvasesInternal;
    std::vector<VertexBatch> _overBatchesInternal;
    std::vector<DebugLine> _debugLines;
    std::int64_t _framesRendered = 0;
};

// Registers the render module's component types for data files.
void RegisterRenderTypes();

}  // namespace engine
