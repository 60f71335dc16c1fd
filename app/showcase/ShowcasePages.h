#pragma once
// The showcase's pages: one page object per group of toolkit pieces, exactly one of them active,
// a title naming it, and on-screen buttons that turn the pages.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/input/PointerHandlers.h"
#include "engine/ui/Text.h"

namespace Showcase {

class ShowcasePages final : public engine::Component {
public:
    ENGINE_COMPONENT(ShowcasePages)

    // Shows page `index` (wrapped into range) and hides every other; the title reads
    // "n/count  name of the page's object".
    void Show(int index);
    // Turns `step` pages on (negative: back), wrapping around.
    void Step(int step) { Show(_pageIndex + step); }

    [[nodiscard]] int pageIndex() const noexcept { return _pageIndex; }
    [[nodiscard]] int pageCount() const noexcept { return static_cast<int>(_pages.size()); }
    [[nodiscard]] engine::SceneObject& page(int index) const {
        return *_pages.at(static_cast<std::size_t>(index));
    }

    void OnCreated() override { Show(0); }
    void VisitFields(engine::FieldVisitor& v) override;

private:
    std::vector<engine::Handle<engine::SceneObject>> _pages;
    engine::Handle<engine::Text> _title;
    int _pageIndex = 0;
};

// A button that turns the pages by `_step` when clicked (pressed and released without dragging
// away).
class ShowcasePageButton final : public engine::Component,
                                 public engine::PointerDownHandler,
                                 public engine::PointerUpHandler {
public:
    ENGINE_COMPONENT(ShowcasePageButton)

    [[nodiscard]] int step() const noexcept { return _step; }

    void OnPointerDown(engine::PointerEventData&) override {}
    void OnPointerUp(engine::PointerEventData& pointer) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<ShowcasePages> _pages;
    int _step = 1;
};

}  // namespace Showcase
