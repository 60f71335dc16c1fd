/*
 * Turns level events into effect clips and alternating background tracks, played through the sound
 * manager on the same object. The mute choice is read from stored settings on creation and written
 * back on each change. The manager is looked up at each use; without one nothing plays, but the
 * mute flag and the track choice are still kept up to date.
 */
#include "src/Puzzle/PuzzleSound.h"

#include "engine/assets/StoredSettings.h"
#include "engine/core/SceneObject.h"
#include "src/Kit/Sound/SoundManager.h"

namespace MorvanePuzzle {

void PuzzleSound::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_pickClip", _pickClip);
    visitor("_snapClip", _snapClip);
    visitor("_backClip", _backClip);
    visitor("_arriveClip", _arriveClip);
    visitor("_completeClip", _completeClip);
    visitor("_trackA", _trackA);
    visitor("_trackB", _trackB);
    visitor("_crossFadeSeconds", _crossFadeSeconds);
}

Harlune::SoundManager* PuzzleSound::sound() const {
    return sceneObject().GetComponent<Harlune::SoundManager>();
}

void PuzzleSound::OnCreated() {
    // With nothing stored the default 0 applies, so sound is on until the player mutes it.
    _muted = engine::StoredSettings::GetInt(kMutedPrefsKey, 0) != 0;
    if (Harlune::SoundManager* manager = sound()) {
        manager->SetMuted(_muted);
        // Loaded ahead, so an effect starts within the frame it is asked for and a track the
        // moment its level comes in.
        for (const std::string* clip : clips()) manager->Preload(*clip, false);
    }
}

std::vector<const std::string*> PuzzleSound::clips() const {
    // The pointers refer to this component's own strings, so the list must not outlive it.
    return {&_pickClip, &_snapClip, &_backClip, &_arriveClip, &_completeClip, &_trackA, &_trackB};
}

void PuzzleSound::SetMuted(bool muted) {
    _muted = muted;
    // Stored before the manager is looked up, so the choice is kept even without one.
    engine::StoredSettings::SetInt(kMutedPrefsKey, muted ? 1 : 0);
    engine::StoredSettings::Flush();
    Harlune::SoundManager* manager = sound();
    if (!manager) return;
    manager->SetMuted(muted);
    if (muted) {
        manager->StopAll();
    } else {
        PlayTrack();
    }
}

void PuzzleSound::OnLevelStarted(Level&) {
    // Flipped whether or not sound is muted, so unmuting picks the current level's track: A for
    // the first start, B for the second, A for the third.
    _playsTrackB = !_playsTrackB;
    PlayTrack();
}

void PuzzleSound::PlayTrack() {
    if (Harlune::SoundManager* manager = sound()) {
        manager->PlayBgm(_playsTrackB ? _trackB : _trackA, 0, true, _crossFadeSeconds,
                         _crossFadeSeconds, _crossFadeSeconds);
    }
}

void PuzzleSound::PlayEffect(const std::string& clip) {
    if (Harlune::SoundManager* manager = sound()) (void)manager->PlaySe(clip);
}

}  // namespace MorvanePuzzle
