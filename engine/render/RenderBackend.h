#pragma once
// What one frame draws, as flat lists the render system fills and a back end consumes, and the
// back-end interface itself (OpenGL in a window, or the null back end for headless runs).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Screen.h"
#include "engine/render/Fwd.h"

namespace engine {

struct MeshDraw {
    const Mesh* mesh = nullptr;
    Mat4 model{1.f};
    Color color = Color::White();
    Color emission = Color::Clear();
    const Texture* texture = nullptr;  // nullptr: white
    Vec4 textureScaleOffset{1, 1, 0, 0};
    bool transparent = false;
};

// Unlit, textured, coloured geometry (sprites, lines, particles, UI): plain triangle lists.
struct Vertex {
    Vec3 position{0, 0, 0};
    Vec2 uv{0, 0};
    Color color = Color::White();
};
struct VertexBatch {
    const Texture* texture = nullptr;  // nullptr: white
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;  // a multiple of three
};

// One camera's view, drawn in the order the passes appear (cameras sorted by depth).
struct CameraPass {
    Mat4 view{1.f};
    Mat4 projection{1.f};
    Vec4 viewport{0, 0, 1, 1};  // pixels: x, y (from the lower left), width, height
    Color clearColor = Color::Black();
    bool clearColorBuffer = true;
    bool clearDepth = true;
    Vec3 lightDirection{0, 0, 1};                 // travel direction of the directional light
    Color lightColor = Color::Black();            // black: no light
    Color ambient{0.25f, 0.25f, 0.25f, 1};        // ambient light from above
    Color ambientGround{0.25f, 0.25f, 0.25f, 1};  // and from below; faces between get a blend
    // A backdrop drawn after the clear, behind everything: top of the viewport to its bottom.
    bool skyGradient = false;
    Color skyTop = Color::Black(), skyBottom = Color::Black();
    // Shadows of the light: the opaque meshes of the pass seen from the light, through
    // `lightViewProjection` (world to the light's clip space, covering every opaque mesh).
    bool shadows = false;
    float shadowStrength = 0;  // 0..1: how much light a shadow takes away
    Mat4 lightViewProjection{1.f};
    // Ranges into RenderFrame::meshes (opaque first, then transparent back to front) and
    // RenderFrame::worldBatches (after the meshes, in draw order).
    std::uint32_t firstMesh = 0, meshCount = 0;
    std::uint32_t firstBatch = 0, batchCount = 0;
};

struct RenderFrame {
    int width = 0, height = 0;               // target size in pixels
    Color backgroundColor = Color::Black();  // behind everything, before the first camera
    std::vector<CameraPass> cameras;
    std::vector<MeshDraw> meshes;
    std::vector<VertexBatch> worldBatches;
    // Screen overlay (canvases) in pixels, origin at the lower-left corner, drawn after every
    // camera in list order, without depth.
    std::vector<VertexBatch> overlayBatches;
    // Overlay batches from this index on draw after the immediate-mode overlay (capture
    // overlays such as the hand cursor go over everything); kNoBatch: none do.
    static constexpr std::uint32_t kNoBatch = ~std::uint32_t{0};
    std::uint32_t firstBatchOverImmediateGui = kNoBatch;
    std::vector<Vertex> vertices;   // shared by world and overlay batches
    bool drawImmediateGui = false;  // the immediate-mode overlay was built for this frame

    // Empties every list, keeping their capacity.
    void Clear() {
        cameras.clear();
        meshes.clear();
        worldBatches.clear();
        overlayBatches.clear();
        firstBatchOverImmediateGui = kNoBatch;
        vertices.clear();
        drawImmediateGui = false;
    }
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    [[nodiscard]] virtual const char* name() const noexcept = 0;
    // Size of what it draws into, in pixels.
    [[nodiscard]] virtual IVec2 targetSize() const = 0;
    // Called before the immediate-mode overlay is built each frame (GL creates its device
    // objects there).
    virtual void PrepareImmediateGui() {}
    // Called before the immediate-mode context goes away, so the back end frees what it made
    // for it.
    virtual void ReleaseImmediateGui() {}
    virtual void Submit(const RenderFrame& frame) = 0;
    // Whether anything looks at the frames it is handed (a GPU draws them, a test inspects them).
    // When nothing does, the render system builds no picture: no camera passes, no overlay
    // triangles; what has effects beyond the picture (particles, layout, screens' input) still
    // runs.
    [[nodiscard]] virtual bool looksAtFrames() const noexcept { return true; }
    // The last submitted frame as RGBA8, rows top first. False (and `error` says why) when the
    // back end keeps no pixels.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height,
                            std::string& error) = 0;
};

// Draws nothing and copies nothing (the render system keeps the frame it built, for tests to
// inspect, unless told that nobody inspects it). Its target is the Screen's size.
class NullRenderBackend final : public RenderBackend {
public:
    enum class Frames { Inspected, Unread };
    explicit NullRenderBackend(Frames frames = Frames::Inspected) noexcept : _frames(frames) {}
    [[nodiscard]] const char* name() const noexcept override { return "null"; }
    [[nodiscard]] IVec2 targetSize() const override { return {Screen::width(), Screen::height()}; }
    void Submit(const RenderFrame&) override { ++_framesSubmitted; }
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&, std::string& error) override {
        error = "the null render back end draws no pixels (run with a window, e.g. under xvfb-run)";
        return false;
    }
    [[nodiscard]] bool looksAtFrames() const noexcept override {
        return _frames == Frames::Inspected;
    }
    [[nodiscard]] std::int64_t framesSubmitted() const noexcept { return _framesSubmitted; }

private:
    Frames _frames;
    std::int64_t _framesSubmitted = 0;
};

}  // namespace engine
