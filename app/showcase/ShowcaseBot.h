#pragma once
// Turns the showcase's pages the way a finger would: a tap at the screen position of the "next"
// button, through the scripted pointer input. Used by --autoplay and the end-to-end tests.
#include "app/showcase/ShowcasePages.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedInputSource.h"

namespace Showcase {

class ShowcaseBot {
public:
    // The scene's pages and its button that turns them by `step`; InvalidOperationError when the
    // scene has none.
    ShowcaseBot(engine::World& world, engine::ScriptedInputSource& input);

    // The scene's pages (found again after a scene reload replaced them).
    [[nodiscard]] ShowcasePages& pages() const;
    // Screen pixels (origin lower left) of the centre of the button that turns by `step`.
    [[nodiscard]] engine::Vec2 ButtonCentre(int step) const;
    // Queues a tap on that button.
    void Tap(int step);

private:
    engine::World& _world;
    engine::ScriptedInputSource& _input;
    mutable engine::Handle<ShowcasePages> _pages;
};

}  // namespace Showcase
