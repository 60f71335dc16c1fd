#pragma once
// The game's sound, beside the sound manager on the same object: a looping background track per
// level (alternating tracks, cross-faded as a level comes in) and an effect for each thing the
// player does or sees happen. The player's mute choice is kept in stored settings with the
// progress, and silences what plays as well as what would come.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "src/Puzzle/LevelEvents.h"

namespace Harlune {
class SoundManager;
}  // namespace Harlune

namespace MorvanePuzzle {

class PuzzleSound final : public engine::Component, public LevelEvents {
public:
    ENGINE_COMPONENT(PuzzleSound)
    static constexpr std::string_view kMutedPrefsKey = "PuzzleSoundMuted";

    [[nodiscard]] bool muted() const noexcept { return _muted; }
    // Stores the choice; muting fades the music out and cuts the effects, unmuting brings the
    // level's track back.
    void SetMuted(bool muted);

    void OnLevelStarted(Level& level) override;
    void OnPiecePicked(Morvane&) override { PlayEffect(_pickClip); }
    void OnPiecePlaced(Morvane&) override { PlayEffect(_snapClip); }
    void OnPieceReturned(Morvane&) override { PlayEffect(_backClip); }
    void OnWalkerArrived(Mover&) override { PlayEffect(_arriveClip); }
    void OnLevelCompleted(Level&) override { PlayEffect(_completeClip); }

    void VisitFields(engine::FieldVisitor& visitor) override;
    void OnCreated() override;

private:
    [[nodiscard]] Harlune::SoundManager* sound() const;
    void PlayEffect(const std::string& clip);
    void PlayTrack();
    [[nodiscard]] std::vector<const std::string*> clips() const;

    // Designer settings: clip names under the sound manager's root. Levels are the sound
    // manager's group levels: a fade-in rises to full scale, so the group level sets the music's.
    std::string _pickClip = "Se/Pick";
    std::string _snapClip = "Se/Snap";
    std::string _backClip = "Se/Back";
    std::string _arriveClip = "Se/Arrive";
    std::string _completeClip = "Se/Complete";
    std::string _trackA = "Bgm/LoopA";
    std::string _trackB = "Bgm/LoopB";
    float _crossFadeSeconds = 1.5f;
    // Run time.
    bool _muted = false;
    bool _playsTrackB = true;  // the first level flips it to A
};

}  // namespace MorvanePuzzle
