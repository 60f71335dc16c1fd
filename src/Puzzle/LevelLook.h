#pragma once
// How a level looks and celebrates, beside the play: each level takes its theme's colours (board,
// pieces, sky and ambient light) as it starts, a walker that reaches its goal sets off a burst of
// sparks there in its code colour, and the last arrival fills the screen with paper confetti. A
// piece looks larger the higher it is above the board, so a held piece stands out and casts a
// larger shadow, and shrinks back as it lands or glides home. The effects are particle systems
// placed in the scene, played through the toolkit's particle manager.
#include <array>
#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "src/Puzzle/Fwd.h"
#include "src/Puzzle/LevelEvents.h"
#include "src/Toolkit/Visuals/BundleParticleManager.h"

namespace MorvanePuzzle {

enum class LookEffect { Cheer, Confetti };
[[nodiscard]] std::string ToString(LookEffect effect);

class LevelLook final : public engine::Component, public LevelEvents {
public:
    ENGINE_COMPONENT(LevelLook)

    // How high over the middle of the level the confetti bursts.
    static constexpr float kConfettiHeight = 3.f;
    // How much larger a piece's cells look per unit of height above the board.
    static constexpr float kGrowthPerHeight = 0.16f;
    // The look of a piece's cells at `height` above the board: its scale (1 on the board).
    [[nodiscard]] static float PieceScaleAt(float height) noexcept;

    [[nodiscard]] Olvarn::BundleParticleManager<LookEffect>& effects() noexcept { return _effects; }
    [[nodiscard]] int levelsPerTheme() const noexcept { return _levelsPerTheme; }

    void OnLevelStarted(Level& level) override;
    void OnPiecePicked(Morvane&) override {}
    void OnPiecePlaced(Morvane&) override {}
    void OnPieceReturned(Morvane&) override {}
    void OnWalkerArrived(Mover& walker) override;
    void OnLevelCompleted(Level& level) override;

    void OnCreated() override;
    void OnFrame() override;
    void OnAfterFrame() override;
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    engine::Handle<Manager> _manager;
    engine::Handle<Level> _levelInternal;
    int _levelsPerTheme = 3;
    Olvarn::BundleParticleManager<LookEffect> _effects;
    // The code colours of the arrivals whose sparks wait in the effects' queue, oldest first.
    std::deque<engine::Color> _cheerColorsInternal;
};

}  // namespace MorvanePuzzle

template <>
struct engine::EnumNames<MorvanePuzzle::LookEffect> {
    static constexpr std::array entries{
        engine::EnumEntry<MorvanePuzzle::LookEffect>{MorvanePuzzle::LookEffect::Cheer, "Cheer"},
        engine::EnumEntry<MorvanePuzzle::LookEffect>{MorvanePuzzle::LookEffect::Confetti,
                                                     "Confetti"}};
};
