/*
 * Writes a run's input to a file frame by frame, gathering each frame in two steps. The observer
 * that Start sets on the InputSystem captures the events, frame time and screen size; the
 * end-of-frame step then adds a hash of the poses and writes the frame. Whether the file is open
 * is the recording state, so closing it in Finish also stops the frame step.
 */
#include "engine/input/InputRecorder.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/input/Screen.h"

namespace engine {

InputRecorder::InputRecorder(World& world) : _world(world) {
    _world.AddFrameStep(FramePhase::EndOfFrame, [this] { EndFrame(); });
}

InputRecorder::~InputRecorder() {
    // The observer captures this, so it must not outlive the recorder. FindSystem is used because
    // the input system may be absent by now.
    if (auto* input = _world.FindSystem<InputSystem>(); input && recording())
        input->SetObserver(nullptr);
}

void InputRecorder::Start(const std::filesystem::path& path, std::uint64_t seed,
                          const std::vector<std::pair<std::string, std::int32_t>>& settings) {
    if (recording())
        throw InvalidOperationError(
            Str("InputRecorder: already recording to '", _path.string(), "'"));
    _file.open(path, std::ios::binary | std::ios::trunc);
    if (!_file)
        throw InvalidOperationError(Str("InputRecorder: cannot write '", path.string(), "'"));
    _path = path;
    _frames = 0;
    _writer.emplace(_file);
    _writer->WriteHeader(seed, settings);
    _world.System<InputSystem>().SetObserver([this](std::span<const InputEvent> events) {
        _frame.delta = _world.time().unscaledDeltaTime;
        _frame.screen = {Screen::width(), Screen::height()};
        // The span does not own the events, so they are copied to last until the end of the frame.
        _frame.events.assign(events.begin(), events.end());
        _inFrame = true;
    });
}

void InputRecorder::EndFrame() {
    // Without the flag, a frame whose input was not observed would write the previous frame's
    // events again.
    if (!recording() || !_inFrame) return;
    _inFrame = false;
    _frame.poseHash = FoldPoseHash(HashPoses(_world));
    _writer->WriteFrame(_frame);
    ++_frames;
}

void InputRecorder::Finish(const std::vector<std::string>& outcome) {
    if (!recording()) throw InvalidOperationError("InputRecorder: nothing is being recorded");
    _world.System<InputSystem>().SetObserver(nullptr);
    _writer->WriteEnd(HashPoses(_world), outcome);
    _file.close();
    // Checked after closing, since close flushes the last buffered data and can itself fail;
    // errors of earlier writes show here too.
    if (!_file)
        throw InvalidOperationError(Str("InputRecorder: writing '", _path.string(), "' failed"));
    LogInfo(Str("input recording: ", _frames, " frames written to '", _path.string(), "'"));
}

}  // namespace engine
