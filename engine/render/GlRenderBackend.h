#pragma once
// The OpenGL back end: an SDL window with an OpenGL 3.3 core or OpenGL ES 3.0 context (through
// libepoxy), one set of shaders for both. Frames draw into an offscreen target of the window's
// drawable size, so screenshots work for hidden windows too; Present() shows the last frame in
// the window.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/GlApi.h"
#include "engine/render/RenderBackend.h"

namespace engine {

struct GlWindowSettings {
    std::string title = "Morvane Puzzle";
    int width = 540;  // window size in screen points
    int height = 960;
    // Above 0: scale the size down (keeping its aspect) to at most this fraction of the
    // display's usable height.
    float displayFraction = 0;
    bool visible = true;  // hidden windows still draw (tests, screenshots)
    bool resizable = true;
    // The smallest size a resizable window can be given (screen points; 0: no limit).
    int minimumWidth = 0;
    int minimumHeight = 0;
    bool vsync = true;
    // Samples per pixel that smooth edges (0 or 1: none; capped at what the driver offers).
    int samples = 4;
    // The context to make. Unset: the one MORVANE_GL names ("core33" or "es3") if it is set,
    // else OpenGL 3.3 core, or OpenGL ES 3.0 where no core context can be had.
    std::optional<GlApi> api{};
};

class GlRenderBackend final : public RenderBackend {
public:
    // Opens the window and its context. InvalidOperationError says why when there is no display
    // or no context of the API asked for (the caller then falls back to the null back end).
    explicit GlRenderBackend(const GlWindowSettings& settings = {});
    ~GlRenderBackend() override;
    GlRenderBackend(const GlRenderBackend&) = delete;
    GlRenderBackend& operator=(const GlRenderBackend&) = delete;

    [[nodiscard]] const char* name() const noexcept override { return "opengl"; }
    // The window's drawable size in pixels.
    [[nodiscard]] IVec2 targetSize() const override;
    void PrepareImmediateGui() override;
    void ReleaseImmediateGui() override;
    void Submit(const RenderFrame& frame) override;
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height,
                    std::string& error) override;

    // Shows the last submitted frame; with vsync on it waits for the display's refresh.
    void Present();
    // Waits until everything submitted has been drawn (benchmarks measure the drawing itself).
    void Finish();
    // Whether the display paces Present() (a swap interval could be set).
    [[nodiscard]] bool vsync() const noexcept;
    // The window's size in screen points (input coordinates), and its SDL id.
    [[nodiscard]] IVec2 windowSize() const;
    [[nodiscard]] std::uint32_t windowId() const noexcept;
    void SetTitle(std::string_view title);
    // The GL driver's renderer, the context's version and SDL's video driver
    // ("llvmpipe (LLVM 15.0.6, 256 bits), OpenGL ES 3.2 Mesa 22.3.6 (x11)").
    [[nodiscard]] const std::string& rendererName() const noexcept;
    // The API of the context it made.
    [[nodiscard]] GlApi api() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
