/*
 * Plays a queue of input steps into the InputSystem. The builder methods only append steps;
 * nothing reaches the input system until Poll, which first advances the running glides, then
 * counts down the wait, then runs steps until it meets a Wait or the queue is empty. The last
 * point of each pointer is remembered, because glides start from it and releases happen at it.
 */
#include "engine/input/ScriptedInputSource.h"

#include <algorithm>

#include "engine/input/InputSystem.h"

namespace engine {

ScriptedInputSource& ScriptedInputSource::Add(Step step) {
    _steps.push_back(std::move(step));
    return *this;
}

ScriptedInputSource& ScriptedInputSource::Press(int pointerId, Vec2 point) {
    return Add({StepKind::Press, pointerId, point});
}
ScriptedInputSource& ScriptedInputSource::MoveTo(int pointerId, Vec2 point) {
    return Add({StepKind::Move, pointerId, point});
}
ScriptedInputSource& ScriptedInputSource::MoveTo(int pointerId, Vec2 point, int frames) {
    // At least one frame, since Poll divides by this count.
    return Add({StepKind::Glide, pointerId, point, std::max(1, frames)});
}
ScriptedInputSource& ScriptedInputSource::Release(int pointerId) {
    return Add({StepKind::Release, pointerId});
}
ScriptedInputSource& ScriptedInputSource::Drag(int pointerId, Vec2 from, Vec2 to, int frames) {
    frames = std::max(1, frames);
    // The wait matches the glide. With 3 frames and the press in frame 0, the glide moves in
    // frames 1, 2 and 3; the wait reaches zero in frame 3, after that frame's move, so the release
    // lands exactly on `to`.
    return Press(pointerId, from).MoveTo(pointerId, to, frames).Wait(frames).Release(pointerId);
}
ScriptedInputSource& ScriptedInputSource::Tap(int pointerId, Vec2 point) {
    return Press(pointerId, point).Wait(1).Release(pointerId);
}
ScriptedInputSource& ScriptedInputSource::KeyDown(Key key) {
    return Add({.kind = StepKind::KeyDown, .key = key});
}
ScriptedInputSource& ScriptedInputSource::KeyUp(Key key) {
    return Add({.kind = StepKind::KeyUp, .key = key});
}
ScriptedInputSource& ScriptedInputSource::Type(std::string_view utf8) {
    return Add({.kind = StepKind::Text, .text = std::string(utf8)});
}
ScriptedInputSource& ScriptedInputSource::SendAppEvent(AppEvent event) {
    return Add({.kind = StepKind::AppEvent, .appEvent = event});
}
ScriptedInputSource& ScriptedInputSource::Wait(int frames) {
    // A count below 1 adds no step. A negative wait would stall the script, as Poll runs steps
    // only while the wait left equals 0.
    return frames > 0 ? Add({.kind = StepKind::Wait, .frames = frames}) : *this;
}
ScriptedInputSource& ScriptedInputSource::Call(std::function<void(ScriptedInputSource&)> action) {
    return Add({.kind = StepKind::Call, .action = std::move(action)});
}

Vec2 ScriptedInputSource::PositionOf(int pointerId) const noexcept {
    for (const auto& [id, point] : _positions) {
        if (id == pointerId) return point;
    }
    return {0, 0};
}

void ScriptedInputSource::SetPosition(int pointerId, Vec2 point) {
    for (auto& [id, at] : _positions) {
        if (id == pointerId) {
            at = point;
            return;
        }
    }
    // Entries outlive the release, so a pointer's next glide starts where it was last put unless a
    // press moves it first.
    _positions.emplace_back(pointerId, point);
}

void ScriptedInputSource::Run(Step& step, InputSystem& input) {
    switch (step.kind) {
        case StepKind::Press:
            SetPosition(step.pointerId, step.point);
            input.QueuePointerDown(step.pointerId, step.point);
            break;
        case StepKind::Move:
            SetPosition(step.pointerId, step.point);
            input.QueuePointerMove(step.pointerId, step.point);
            break;
        case StepKind::Glide:
            // A pointer has at most one glide: a new one replaces the old and starts from wherever
            // that had got to.
            std::erase_if(_glides, [&](const Glide& g) { return g.pointerId == step.pointerId; });
            _glides.push_back(
                {step.pointerId, PositionOf(step.pointerId), step.point, step.frames});
            break;
        case StepKind::Release:
            // A glide left running would go on queuing moves after the release.
            std::erase_if(_glides, [&](const Glide& g) { return g.pointerId == step.pointerId; });
            input.QueuePointerUp(step.pointerId, PositionOf(step.pointerId));
            break;
        case StepKind::KeyDown:
            input.QueueKey(step.key, true);
            break;
        case StepKind::KeyUp:
            input.QueueKey(step.key, false);
            break;
        case StepKind::Text:
            input.QueueText(step.text);
            break;
        case StepKind::AppEvent:
            input.ReportAppEvent(step.appEvent);
            break;
        case StepKind::Call:
            step.action(*this);
            break;
        case StepKind::Wait:
            break;
    }
}

void ScriptedInputSource::Poll(InputSystem& input) {
    // Glides first: one started by a step below makes its first move next frame, so a press
    // keeps its own point.
    for (Glide& glide : _glides) {
        ++glide.done;
        const float t = static_cast<float>(glide.done) / static_cast<float>(glide.frames);
        // The last move uses `to` itself, free of rounding: from x = 0 to 100 in 4 frames gives
        // 25, 50, 75, 100.
        const Vec2 point =
            glide.done >= glide.frames ? glide.to : glide.from + (glide.to - glide.from) * t;
        SetPosition(glide.pointerId, point);
        input.QueuePointerMove(glide.pointerId, point);
    }
    std::erase_if(_glides, [](const Glide& g) { return g.done >= g.frames; });
    if (_waitLeft > 0) --_waitLeft;
    while (_waitLeft == 0 && !_steps.empty()) {
        // The step leaves the queue before it runs, so a Call that checks idle() does not count
        // itself.
        Step step = std::move(_steps.front());
        _steps.pop_front();
        if (step.kind == StepKind::Wait) {
            // Steps behind the Wait stay queued; with 1 frame they run in the next Poll.
            _waitLeft = step.frames;
            break;
        }
        // A Call may add steps; they go after the ones already queued.
        Run(step, input);
    }
}

}  // namespace engine
