#pragma once
// The looks a level can take: the colours of its islands, gaps and pieces and of the sky behind
// it. Levels take them in turn, a few levels per theme, as the player moves through the list.
// The walkers and goals keep their code colours in every theme; each theme's ground is chosen
// so that all four of them stand out on it.
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/render/Fwd.h"

namespace MorvanePuzzle {

struct LevelTheme {
    std::string_view name;
    engine::Color island;      // top of the fixed ground
    engine::Color gap;         // where pieces may rest
    engine::Color piece;       // the pieces' tiles
    engine::Color skyTop;      // the sky at the top of the screen
    engine::Color skyHorizon;  // and at the bottom, behind the board
    engine::Color ambientSky;  // light from above on every surface
    engine::Color
        ambientGround;  // light from below, so faces turned away from the sun stay readable

    // Every theme, in the order levels take them.
    [[nodiscard]] static std::span<const LevelTheme> All() noexcept;
    // The theme of the level at `levelIndex` (from 0) of the play list: `levelsPerTheme` levels
    // each, then the next theme, round again after the last. `levelsPerTheme` below 1 counts as 1.
    [[nodiscard]] static const LevelTheme& ForLevel(int levelIndex, int levelsPerTheme) noexcept;

    // Gives the level under `root` this theme's ground and piece colours (shared materials, one
    // per theme and surface, so a level costs no material of its own).
    void ApplyTo(engine::SceneObject& root) const;

private:
    [[nodiscard]] const std::shared_ptr<engine::Material>& Material(int surface) const;
};

}  // namespace MorvanePuzzle
