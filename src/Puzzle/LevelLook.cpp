/*
 * Drives a level's visual side from level events and frame callbacks. The start event recolours
 * the level, the sky and the ambient light from one theme, and keeps the level handle that the
 * per-frame scaling of pieces reads. Arrivals and completion hand their effects to the particle
 * manager, whose queues are run in the after-frame step. Arrival colours wait in a deque beside
 * the Cheer queue, and the two must keep the same order so that a burst gets its own walker's
 * colour.
 */
#include "src/Puzzle/LevelLook.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/LevelTheme.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Mover.h"

namespace MorvanePuzzle {

namespace {

// A strip of paper: opaque across the middle half of its height, clear above and below, so each
// confetti particle is a small rectangle turned its own way.
const std::shared_ptr<engine::Texture>& PaperTexture() {
    static const std::shared_ptr<engine::Texture> paper = [] {
        constexpr int kSize = 16;
        std::vector<std::uint8_t> pixels(kSize * kSize * 4, 255);
        for (int y = 0; y < kSize; ++y) {
            const bool paperRow = y >= kSize / 4 && y < kSize * 3 / 4;
            for (int x = 0; x < kSize; ++x) {
                // Clears the alpha byte alone, the fourth of a pixel: rows 4 to 11 of the 16 stay
                // opaque and the others turn clear, while the colour stays white throughout.
                if (!paperRow) pixels[static_cast<std::size_t>((y * kSize + x) * 4 + 3)] = 0;
            }
        }
        auto texture = std::make_shared<engine::Texture>(kSize, kSize, std::move(pixels));
        texture->SetWrap(engine::TextureWrap::Clamp);
        return texture;
    }();
    return paper;
}

// Gives every particle system of the effect that draws without a texture its paper.
void UsePaper(engine::ParticleSystem& effect) {
    for (auto* system :
         effect.sceneObject().GetComponentsInChildren<engine::ParticleSystem>(true)) {
        const std::shared_ptr<engine::Material>& material = system->material();
        if (!material->mainTexture()) material->SetMainTexture(PaperTexture());
    }
}

}  // namespace

std::string ToString(LookEffect effect) {
    return effect == LookEffect::Cheer ? "Cheer" : "Confetti";
}

void LevelLook::OnCreated() {
    _effects.Init();
    for (const auto& bundle : _effects.bundles()) {
        if (bundle.particleType() == LookEffect::Confetti && bundle.particle().IsAlive())
            UsePaper(*bundle.particle());
    }
}

float LevelLook::PieceScaleAt(float height) noexcept {
    // Heights below the board count as 0, so the scale does not drop under 1; at height 2 it is 1
    // + 0.16 * 2 = 1.32.
    return 1.f + kGrowthPerHeight * std::max(0.f, height);
}

void LevelLook::OnLevelStarted(Level& level) {
    _levelInternal = &level;
    const int index = _manager.IsAlive() ? _manager->levelIndex() : 0;
    const LevelTheme& theme = LevelTheme::ForLevel(index, _levelsPerTheme);
    theme.ApplyTo(level.sceneObject());
    auto& render = world().System<engine::RenderSystem>();
    render.SetSkyGradient(theme.skyTop, theme.skyHorizon);
    render.SetHemisphereAmbient(theme.ambientSky, theme.ambientGround);
    // What shows where the gradient is not drawn (a camera of its own clearing the screen).
    if (engine::Camera* camera = engine::Camera::Main()) camera->SetClearColor(theme.skyHorizon);
}

void LevelLook::OnFrame() {
    Level* level = _levelInternal.get();
    if (!level) return;
    for (const auto& piece : level->morvanes()) {
        const float scale =
            PieceScaleAt(piece->transform().position().y - level->transform().position().y);
        for (const auto& floor : piece->floors()) {
            engine::Transform& visual = floor->animationRoot();
            // The scale is uniform, so comparing x is enough to skip writing a transform that
            // already has it.
            if (visual.localScale().x != scale) visual.SetLocalScale(engine::Vec3(scale));
        }
    }
}

void LevelLook::OnWalkerArrived(Mover& walker) {
    // The queue length before and after Play tells whether this burst was queued. A colour is
    // stored only then; a spare one would shift later bursts to the wrong walker.
    const std::size_t waiting = _effects.QueuedCount(LookEffect::Cheer);
    _effects.Play(LookEffect::Cheer, walker.transform().position());
    if (_effects.QueuedCount(LookEffect::Cheer) > waiting)
        _cheerColorsInternal.push_back(walker.codeColor());
}

void LevelLook::OnAfterFrame() {
    // The sparks of one arrival are played this frame: they take that walker's colour.
    if (!_cheerColorsInternal.empty() && _effects.QueuedCount(LookEffect::Cheer) > 0) {
        for (const auto& bundle : _effects.bundles()) {
            if (bundle.particleType() == LookEffect::Cheer && bundle.particle().IsAlive())
                bundle.particle()->SetStartColor(_cheerColorsInternal.front());
        }
        _cheerColorsInternal.pop_front();
    }
    // Runs after the colour is set, since a particle takes its start colour when it is emitted.
    // With two arrivals in one frame, the first colour is used now and the second waits for the
    // next frame.
    _effects.ProcessQueues();
}

void LevelLook::OnLevelCompleted(Level& level) {
    _effects.Play(LookEffect::Confetti,
                  level.contentBounds().center + engine::Vec3(0, kConfettiHeight, 0));
}

void LevelLook::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_manager", _manager);
    visitor("_levelsPerTheme", _levelsPerTheme);
    visitor("_effects", _effects);
}

}  // namespace MorvanePuzzle
