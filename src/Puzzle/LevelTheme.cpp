/*
 * Holds the fixed table of themes and puts one of them on a level's renderers. A play-list index
 * is turned into a table entry, and that entry finds its materials by its own position in the
 * table. The materials are made together the first time one is asked for, then shared between
 * levels. Ground is recognised by its scene layer, piece tiles by the Floor they sit under.
 */
#include "src/Puzzle/LevelTheme.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "src/Puzzle/Floor.h"
#include "src/Puzzle/PuzzleLayers.h"

namespace MorvanePuzzle {
namespace {

constexpr engine::Color Rgb(float r, float g, float b) {
    return {r, g, b, 1};
}

// Islands stay clear of the walkers' red, blue, green and yellow in hue or in lightness.
constexpr std::array<LevelTheme, 4> kThemes{{
    {.name = "Meadow",
     .island = Rgb(0.60f, 0.80f, 0.46f),
     .gap = Rgb(0.30f, 0.57f, 0.86f),
     .piece = Rgb(0.98f, 0.96f, 0.90f),
     .skyTop = Rgb(0.42f, 0.70f, 0.94f),
     .skyHorizon = Rgb(0.84f, 0.93f, 0.98f),
     .ambientSky = Rgb(0.36f, 0.40f, 0.46f),
     .ambientGround = Rgb(0.30f, 0.29f, 0.26f)},
    {.name = "Beach",
     .island = Rgb(0.94f, 0.85f, 0.63f),
     .gap = Rgb(0.18f, 0.68f, 0.76f),
     .piece = Rgb(0.99f, 0.98f, 0.96f),
     .skyTop = Rgb(0.98f, 0.70f, 0.50f),
     .skyHorizon = Rgb(1.00f, 0.93f, 0.80f),
     .ambientSky = Rgb(0.40f, 0.37f, 0.34f),
     .ambientGround = Rgb(0.32f, 0.28f, 0.23f)},
    {.name = "Snow",
     .island = Rgb(0.90f, 0.94f, 0.98f),
     .gap = Rgb(0.44f, 0.68f, 0.90f),
     .piece = Rgb(0.78f, 0.60f, 0.44f),
     .skyTop = Rgb(0.52f, 0.62f, 0.84f),
     .skyHorizon = Rgb(0.90f, 0.93f, 0.98f),
     .ambientSky = Rgb(0.36f, 0.39f, 0.46f),
     .ambientGround = Rgb(0.29f, 0.30f, 0.33f)},
    {.name = "Dusk",
     .island = Rgb(0.62f, 0.56f, 0.78f),
     .gap = Rgb(0.20f, 0.28f, 0.52f),
     .piece = Rgb(1.00f, 0.92f, 0.76f),
     .skyTop = Rgb(0.22f, 0.18f, 0.42f),
     .skyHorizon = Rgb(0.96f, 0.62f, 0.56f),
     .ambientSky = Rgb(0.38f, 0.34f, 0.46f),
     .ambientGround = Rgb(0.31f, 0.24f, 0.26f)},
}};

// These values index the second dimension of the material table, so their order must match the
// Island, Gap, Piece list in Material; kSurfaceCount sizes both arrays.
enum Surface { kIslandSurface, kGapSurface, kPieceSurface, kSurfaceCount };

}  // namespace

std::span<const LevelTheme> LevelTheme::All() noexcept {
    return kThemes;
}

const LevelTheme& LevelTheme::ForLevel(int levelIndex, int levelsPerTheme) noexcept {
    // The clamps keep the division from hitting zero and the index from going negative. With 3
    // levels per theme, index 7 gives chapter 2 (Snow), and index 13 gives chapter 4, which wraps
    // to 0 (Meadow).
    const int per = std::max(1, levelsPerTheme);
    const int count = static_cast<int>(kThemes.size());
    const int chapter = std::max(0, levelIndex) / per;
    return kThemes[static_cast<std::size_t>(chapter % count)];
}

const std::shared_ptr<engine::Material>& LevelTheme::Material(int surface) const {
    // Filled once, at the first call, for all 4 themes and 3 surfaces. The 12 materials then live
    // until the program ends, so the returned reference stays valid while levels come and go.
    static const auto materials = [] {
        std::array<std::array<std::shared_ptr<engine::Material>, kSurfaceCount>, kThemes.size()>
            all;
        for (std::size_t i = 0; i < kThemes.size(); ++i) {
            const LevelTheme& theme = kThemes[i];
            const std::array<std::pair<const char*, engine::Color>, kSurfaceCount> surfaces{
                {{"Island", theme.island}, {"Gap", theme.gap}, {"Piece", theme.piece}}};
            for (std::size_t s = 0; s < surfaces.size(); ++s) {
                auto material =
                    engine::Material::Create(engine::Str(theme.name, " ", surfaces[s].first));
                material->SetColor(surfaces[s].second);
                all[i][s] = std::move(material);
            }
        }
        return all;
    }();
    // The row is this object's offset within kThemes, so the call must be made on an entry of that
    // table; a copied LevelTheme lies outside it and has no row.
    return materials[static_cast<std::size_t>(this - kThemes.data())]
                    [static_cast<std::size_t>(surface)];
}

void LevelTheme::ApplyTo(engine::SceneObject& root) const {
    const int islandLayer = PuzzleLayers::Layer(PuzzleLayers::kIsland);
    const int areaLayer = PuzzleLayers::Layer(PuzzleLayers::kArea);
    for (engine::MeshRenderer* renderer :
         root.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        const int layer = renderer->sceneObject().layer();
        if (layer == islandLayer) renderer->SetSharedMaterial(Material(kIslandSurface));
        if (layer == areaLayer) renderer->SetSharedMaterial(Material(kGapSurface));
    }
    // Runs after the layer pass, so a renderer under a Floor ends with the piece material even if
    // its layer is one of the two ground layers.
    for (Floor* floor : root.GetComponentsInChildren<Floor>(true)) {
        for (engine::MeshRenderer* tile :
             floor->sceneObject().GetComponentsInChildren<engine::MeshRenderer>(true)) {
            tile->SetSharedMaterial(Material(kPieceSurface));
        }
    }
}

}  // namespace MorvanePuzzle
