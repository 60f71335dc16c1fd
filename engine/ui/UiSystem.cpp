/*
 * Keeps the list of canvases and, from it, lays out, hit-tests and draws the UI. Hit tests and
 * drawing both start with UpdateLayout, which rebuilds the sorted list of active root canvases,
 * fits each to the screen and walks its tree from parent to child. Gathering graphics reads that
 * sorted list, so it relies on UpdateLayout having run first. The render system drives drawing
 * through an overlay callback, which captures this and is therefore removed in the destructor.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {
namespace {

// The UI parts of an object are found through its RectTransform's cache; an object without one
// (it was removed) is searched.
LayoutGroup* LayoutGroupOf(const SceneObject& object, const RectTransform* rect) {
    return rect ? rect->layoutGroup() : object.GetComponent<LayoutGroup>();
}

// Works top down: a group's Layout runs before its children's ApplyLayout, and a child's own
// rectangle is applied before its subtree is visited. Destroyed or inactive children are skipped
// with their whole subtree.
void ApplyLayoutBelow(const SceneObject& object, const RectTransform* rect) {
    if (auto* group = LayoutGroupOf(object, rect); group && group->enabled()) group->Layout();
    for (const auto& child : object.children()) {
        if (child->IsDestroyed() || !child->activeInHierarchy()) continue;
        // Below a root canvas every canvas is a nested one, laid out by its parent like the rest.
        auto* childRect = child->GetComponent<RectTransform>();
        if (childRect) childRect->ApplyLayout();
        ApplyLayoutBelow(*child, childRect);
    }
}

// Pre-order walk: an object's own graphics go in before those of its children, so descendants draw
// later and end up on top.
void CollectBelow(const SceneObject& object, std::vector<Graphic*>& out) {
    if (object.IsDestroyed() || !object.activeInHierarchy()) return;
    const std::size_t first = out.size();
    if (const auto* rect = object.GetComponent<RectTransform>()) {
        out.insert(out.end(), rect->graphics().begin(), rect->graphics().end());
    } else {
        object.GetComponents(out);
    }
    // Only the part from first on is filtered, since out already holds graphics of objects visited
    // earlier. A disabled graphic drops out alone; its object's children are still visited.
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [](const Graphic* graphic) { return !graphic->enabled(); }),
              out.end());
    for (const auto& child : object.children()) CollectBelow(*child, out);
}

}  // namespace

UiSystem::UiSystem(World& world) : _world(world), _render(&world.System<RenderSystem>()) {
    _overlayId = _render->AddOverlay(0, [this](RenderFrame& frame) { DrawOverlay(frame); });
}

UiSystem::~UiSystem() {
    _render->RemoveOverlay(_overlayId);
}

Vec2 UiSystem::screenSize() const {
    return Vec2(_render->backend().targetSize());
}

void UiSystem::Register(Canvas& canvas) {
    if (std::find(_canvases.begin(), _canvases.end(), &canvas) == _canvases.end())
        _canvases.push_back(&canvas);
}

void UiSystem::Unregister(Canvas& canvas) {
    std::erase(_canvases, &canvas);
}

void UiSystem::SortRootCanvases() {
    _sortedInternal.clear();
    for (Canvas* canvas : _canvases) {
        if (canvas->isActiveAndEnabled() && canvas->isRootCanvas())
            _sortedInternal.push_back(canvas);
    }
    // Insertion sort: stable like std::stable_sort, but without its temporary buffer, so a frame
    // allocates nothing (there are only a few canvases).
    for (std::size_t i = 1; i < _sortedInternal.size(); ++i) {
        // For sorting orders 0, 5, 0 the last canvas moves past 5 and stops at the equal 0, giving
        // 0, 0, 5 with the zeros still in list order.
        Canvas* canvas = _sortedInternal[i];
        std::size_t j = i;
        for (; j > 0 && _sortedInternal[j - 1]->sortingOrder() > canvas->sortingOrder(); --j) {
            _sortedInternal[j] = _sortedInternal[j - 1];
        }
        _sortedInternal[j] = canvas;
    }
}

void UiSystem::UpdateLayout() {
    SortRootCanvases();
    const Vec2 screen = screenSize();
    for (Canvas* canvas : _sortedInternal) {
        canvas->FitToScreen(screen);
        ApplyLayoutBelow(canvas->sceneObject(),
                         canvas->sceneObject().GetComponent<RectTransform>());
    }
}

void UiSystem::CollectGraphics(Canvas* only, std::vector<Graphic*>& out) {
    out.clear();
    for (Canvas* canvas : _sortedInternal) {
        // A canvas missing from the sorted list, such as a nested or disabled one, yields nothing
        // even when passed as only.
        if (only && canvas != only) continue;
        CollectBelow(canvas->sceneObject(), out);
    }
}

void UiSystem::Raycast(Vec2 screenPoint, std::vector<Graphic*>& hits) {
    UpdateLayout();
    CollectGraphics(nullptr, _scratch);
    // The top-most graphic is last in draw order, so walking backwards reports it first.
    for (auto it = _scratch.rbegin(); it != _scratch.rend(); ++it) {
        if ((*it)->raycastTarget() && (*it)->ContainsScreenPoint(screenPoint)) hits.push_back(*it);
    }
}

void UiSystem::RaycastCanvas(Canvas& canvas, Vec2 screenPoint, std::vector<Graphic*>& hits) {
    UpdateLayout();
    CollectGraphics(&canvas, _scratch);
    for (auto it = _scratch.rbegin(); it != _scratch.rend(); ++it) {
        if ((*it)->raycastTarget() && (*it)->ContainsScreenPoint(screenPoint)) hits.push_back(*it);
    }
}

void UiSystem::DrawOverlay(RenderFrame& frame) {
    UpdateLayout();
    // Layout is done before this check, so it stays current even when nothing is drawn.
    if (!_render->backend().looksAtFrames()) return;
    _drawn.clear();
    for (Canvas* canvas : _sortedInternal) {
        // Taken before this canvas draws: with 7 batches in the frame the index becomes 7, the
        // next batch to be added. Canvases come in ascending order, and the kNoBatch test keeps
        // later ones from moving it.
        if (canvas->sortingOrder() >= Canvas::kOverImmediateGuiSortingOrder &&
            frame.firstBatchOverImmediateGui == RenderFrame::kNoBatch) {
            frame.firstBatchOverImmediateGui =
                static_cast<std::uint32_t>(frame.overlayBatches.size());
        }
        const std::size_t first = _drawn.size();
        CollectBelow(canvas->sceneObject(), _drawn);
        for (std::size_t i = first; i < _drawn.size(); ++i) _drawn[i]->Draw(frame);
    }
}

void RegisterUiTypes() {
    ComponentTypes::Register<RectTransform>();
    ComponentTypes::Register<Canvas>();
    ComponentTypes::Register<CanvasScaler>();
    ComponentTypes::Register<Image>();
    ComponentTypes::Register<Text>();
    ComponentTypes::Register<UiRaycaster>();
    ComponentTypes::Register<HorizontalLayoutGroup>();
    ComponentTypes::Register<VerticalLayoutGroup>();
}

}  // namespace engine
