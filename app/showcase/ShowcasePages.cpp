/*
 * Keeps one page object of a list active and steps through the list when a button is clicked.
 * Every turn ends in Show, which does the wrapping, the switching and the title.
 */
#include "app/showcase/ShowcasePages.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/input/PointerEventData.h"

namespace Showcase {

void ShowcasePages::Show(int index) {
    // Also keeps the modulo below from dividing by zero.
    if (_pages.empty()) throw engine::InvalidOperationError("ShowcasePages: no pages");
    const int count = pageCount();
    // The second modulo is for negative indices: with 5 pages, -1 % 5 is -1, plus 5 is 4, and 4 %
    // 5 stays 4.
    _pageIndex = ((index % count) + count) % count;
    // The others are hidden before the chosen page is switched on, so that two pages are not
    // active at once.
    for (int i = 0; i < count; ++i) {
        if (i != _pageIndex) page(i).SetActive(false);
    }
    engine::SceneObject& shown = page(_pageIndex);
    shown.SetActive(true);
    if (_title.IsSet())
        _title->SetText(engine::Str(_pageIndex + 1, "/", count, "  ", shown.name()));
}

void ShowcasePages::VisitFields(engine::FieldVisitor& v) {
    v("_pages", _pages);
    v("_title", _title);
}

void ShowcasePageButton::OnPointerUp(engine::PointerEventData& pointer) {
    if (pointer.clickCandidate()) _pages->Step(_step);
}

void ShowcasePageButton::VisitFields(engine::FieldVisitor& v) {
    v("_pages", _pages);
    v("_step", _step);
}

}  // namespace Showcase
