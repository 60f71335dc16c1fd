/*
 * Finds the showcase's pages and buttons in a world and turns pages by queuing taps on the
 * scripted input. Construction looks the pages up at once, so a scene without them fails there and
 * not at the first tap.
 */
#include "app/showcase/ShowcaseBot.h"

#include "app/showcase/ShowcasePages.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

namespace Showcase {

ShowcaseBot::ShowcaseBot(engine::World& world, engine::ScriptedInputSource& input)
    : _world(world), _input(input) {
    (void)pages();
}

ShowcasePages& ShowcaseBot::pages() const {
    // The handle stops being alive when its object goes, and only then is the scene searched
    // again.
    if (!_pages.IsAlive()) {
        auto* found = _world.FindObjectOfType<ShowcasePages>(true);
        if (!found) throw engine::InvalidOperationError("the scene has no showcase pages");
        _pages = engine::Handle<ShowcasePages>(found);
    }
    return *_pages;
}

engine::Vec2 ShowcaseBot::ButtonCentre(int step) const {
    for (ShowcasePageButton* button : _world.FindObjectsOfType<ShowcasePageButton>()) {
        if (button->step() != step) continue;
        engine::Vec3 corners[4];
        button->sceneObject().GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
        // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre: (100, 50) and
        // (200, 90) give (150, 70).
        return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    }
    throw engine::InvalidOperationError(
        engine::Str("the showcase has no button that turns by ", step));
}

void ShowcaseBot::Tap(int step) {
    _input.Tap(0, ButtonCentre(step));
}

}  // namespace Showcase
