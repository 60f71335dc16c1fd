/*
 * Feeds a recording back into a world and notes where the run departs from it. The source that
 * Start returns calls Feed when the input system polls, and EndFrame, at the end of the same
 * frame, compares the poses and moves on. Both use _played as the index of the current frame, so
 * it may advance only after the frame's input has been given.
 */
#include "engine/input/InputReplay.h"

#include <memory>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/input/Screen.h"

namespace engine {

// The input system's source during a replay: it hands over the recorded frame's events.
class ReplaySource final : public InputSource {
public:
    // Refers to the replay without owning it, so the replay must outlive the source.
    explicit ReplaySource(InputReplay& replay) : _replay(replay) {}
    void Poll(InputSystem& input) override { _replay.Feed(input); }

private:
    InputReplay& _replay;
};

InputReplay::InputReplay(World& world) : _world(world) {
    // Registered before there is a recording; EndFrame does nothing until Start has set _started.
    _world.AddFrameStep(FramePhase::EndOfFrame, [this] { EndFrame(); });
}

std::unique_ptr<InputSource> InputReplay::Start(InputRecording recording, bool followScreen) {
    // _started stays set after the last frame, so one object takes one recording in its life.
    if (_started) throw InvalidOperationError("InputReplay: a replay is already running");
    _recording = std::move(recording);
    _followScreen = followScreen;
    _started = true;
    _played = 0;
    _firstDifferent = 0;
    return std::make_unique<ReplaySource>(*this);
}

float InputReplay::nextDelta() const noexcept {
    if (_recording.frames.empty()) return 0;
    // Clamped to the last frame: with 3 frames recorded and 3 played, the index is 2.
    const auto index =
        std::min<std::size_t>(static_cast<std::size_t>(_played), _recording.frames.size() - 1);
    return _recording.frames[index].delta;
}

void InputReplay::Feed(InputSystem& input) {
    // While the game is held its frames are not the recording's (a minimised replay window).
    if (finished() || _world.paused()) return;
    const RecordedFrame& frame = _recording.frames[static_cast<std::size_t>(_played)];
    Vec2 scale{1, 1};
    if (_followScreen) {
        if (Screen::width() != frame.screen.x || Screen::height() != frame.screen.y) {
            Screen::SetSize(frame.screen.x, frame.screen.y);
        }
    } else {
        // A recording made at 540x960 and replayed at 1080x1920 gives a scale of 2, so x 270.5
        // becomes 541.
        scale = Vec2(Screen::width(), Screen::height()) / Vec2(frame.screen);
    }
    // Works on a copy, so the recorded positions stay as they were.
    for (InputEvent e : frame.events) {
        e.position *= scale;
        input.Queue(e);
    }
}

void InputReplay::EndFrame() {
    if (!_started || finished()) return;
    const RecordedFrame& frame = _recording.frames[static_cast<std::size_t>(_played)];
    // Counted before the comparison, so _firstDifferent numbers frames from 1 and 0 can mean that
    // none differed.
    ++_played;
    if (_firstDifferent == 0 && FoldPoseHash(HashPoses(_world)) != frame.poseHash)
        _firstDifferent = _played;
}

std::vector<std::string> InputReplay::Compare(const std::vector<std::string>& outcome) {
    // Past the first difference the run is another one: what follows it says nothing more.
    if (_firstDifferent != 0) {
        return {Str("frame ", _firstDifferent, " of ", _recording.frames.size(),
                    " is the first whose poses differ from the recording's")};
    }
    if (!finished())
        return {Str("the replay ran ", _played, " of the recording's ", _recording.frames.size(),
                    " frames")};
    std::vector<std::string> differences;
    if (HashPoses(_world) != _recording.finalPoseHash)
        differences.push_back("the final poses differ");
    // Runs to the longer of the two lists, so an outcome that only one side has is reported
    // against "(nothing)".
    const std::size_t lines = std::max(outcome.size(), _recording.outcome.size());
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string recorded =
            i < _recording.outcome.size() ? _recording.outcome[i] : "(nothing)";
        const std::string replayed = i < outcome.size() ? outcome[i] : "(nothing)";
        if (recorded != replayed) {
            differences.push_back(
                Str("outcome ", i + 1, ": recorded '", recorded, "', replayed '", replayed, "'"));
        }
    }
    return differences;
}

}  // namespace engine
