#pragma once
// Lays out and draws the canvases and answers UI hit tests. Registers an overlay with the render
// system, so canvases draw after every camera each frame.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/Fwd.h"
#include "engine/ui/Fwd.h"

namespace engine {

class UiSystem final : public WorldSystem {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;

    // The screen size the canvases fit, in pixels: the render back end's target size.
    [[nodiscard]] Vec2 screenSize() const;

    // Fits every root canvas to the screen and applies every RectTransform's layout.
    void UpdateLayout();
    // Graphics under `screenPoint` (pixels, origin lower-left) that are raycast targets, active
    // and enabled, top-most first (higher canvas sorting order, then later in the hierarchy).
    void Raycast(Vec2 screenPoint, std::vector<Graphic*>& hits);
    // The same, for the graphics of one root canvas only.
    void RaycastCanvas(Canvas& canvas, Vec2 screenPoint, std::vector<Graphic*>& hits);
    // The graphics drawn this frame, in draw order (the last frame's, until the next).
    [[nodiscard]] const std::vector<Graphic*>& drawnGraphics() const noexcept { return _drawn; }

    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);

private:
    void SortRootCanvases();
    // The active, enabled graphics of the sorted root canvases (or of `only`), in draw order.
    void CollectGraphics(Canvas* only, std::vector<Graphic*>& out);
    void DrawOverlay(RenderFrame& frame);

    World& _world;
    RenderSystem* _render;
    std::vector<Canvas*> _canvases;
    std::vector<Canvas*> _sortedInternal;
    std::vector<Graphic*> _drawn;
    std::vector<Graphic*> _scratch;
    int _overlayId = 0;
};

// Registers the UI module's component types for data files.
void RegisterUiTypes();

}  // namespace engine
