#include "engine/input/InputSystem.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
}  // namespace

InputSystem::InputSystem(World& world) : _world(world) {
    _pointers.reserve(16);
    _positionsBefore.reserve(16);
    _queue.reserve(64);
    _waiting.reserve(64);
    _world.AddFrameStep(FramePhase::Input, [this] { Poll(); });
}

InputSystem::~InputSystem() = default;

InputSource* InputSystem::SetSource(std::unique_ptr<InputSource> source) {
    for (const PointerState& p : _pointers) {
        if (p.held) QueuePointerUp(p.id, p.position);
    }
    for (int key = 1; key < kKeyCount; ++key) {
        if (_keys[static_cast<std::size_t>(key)] & kHeld) QueueKey(static_cast<Key>(key), false);
    }
    _source = std::move(source);
    return _source.get();
}

void InputSystem::QueuePointerDown(int id, Vec2 position) {
    Queue({InputEventKind::PointerDown, id, position});
}
void InputSystem::QueuePointerMove(int id, Vec2 position) {
    Queue({InputEventKind::PointerMove, id, position});
}
void InputSystem::QueuePointerUp(int id, Vec2 position) {
    Queue({InputEventKind::PointerUp, id, position});
}
void InputSystem::QueueKey(Key key, bool down) {
    Queue({down ? InputEventKind::KeyDown : InputEventKind::KeyUp, static_cast<int>(key), {}});
}

void InputSystem::ReportAppEvent(AppEvent event) {
    switch (event) {
        case AppEvent::FocusLost:
            _world.SetPaused(PauseReason::Unfocused, true);
            break;
        case AppEvent::FocusGained:
            _world.SetPaused(PauseReason::Unfocused, false);
            break;
        case AppEvent::Minimised:
            _world.SetPaused(PauseReason::Minimised, true);
            break;
        case AppEvent::Restored:
            _world.SetPaused(PauseReason::Minimised, false);
            break;
        case AppEvent::WillEnterBackground:
            _world.SetPaused(PauseReason::Background, true);
            break;
        case AppEvent::DidEnterForeground:
            _world.SetPaused(PauseReason::Background, false);
            break;
    }
}

const PointerState* InputSystem::FindPointer(int id) const noexcept {
    for (const PointerState& p : _pointers) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

PointerState* InputSystem::Find(int id) noexcept {
    return const_cast<PointerState*>(std::as_const(*this).FindPointer(id));
}

std::uint8_t InputSystem::KeyBits(Key key) const noexcept {
    const auto index = static_cast<int>(key);
    return index > 0 && index < kKeyCount ? _keys[static_cast<std::size_t>(index)] : 0;
}

void InputSystem::BeginFrame() {
    // Touches released last frame are gone now.
    for (std::size_t i = _pointers.size(); i-- > 0;) {
        if (_pointers[i].kind == PointerKind::Touch && _pointers[i].wentUp) {
            _pointers.erase(_pointers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    _positionsBefore.clear();
    for (PointerState& p : _pointers) {
        p.wentDown = p.wentUp = false;
        p.delta = {0, 0};
        _positionsBefore.push_back(p.position);
    }
    for (std::uint8_t& bits : _keys) bits &= kHeld;
    _blockedPointers.clear();
    _blockedKeys.clear();
    _primaryHeldBefore = _primaryHeld;
}

bool InputSystem::Apply(const InputEvent& e) {
    const bool isKey = e.kind == InputEventKind::KeyDown || e.kind == InputEventKind::KeyUp;
    std::vector<int>& blocked = isKey ? _blockedKeys : _blockedPointers;
    if (Contains(blocked, e.target)) return false;

    if (isKey) {
        if (e.target <= 0 || e.target >= kKeyCount) return true;  // not a key we track
        std::uint8_t& bits = _keys[static_cast<std::size_t>(e.target)];
        const bool down = e.kind == InputEventKind::KeyDown;
        if (((bits & kHeld) != 0) == down) return true;  // repeat or stray release
        if (bits & (kWentDown | kWentUp)) {
            blocked.push_back(e.target);
            return false;
        }
        bits = down ? (kHeld | kWentDown) : kWentUp;
        return true;
    }

    PointerState* p = Find(e.target);
    switch (e.kind) {
        case InputEventKind::PointerDown:
            if (!p) {
                PointerState fresh;
                fresh.id = e.target;
                fresh.kind = e.target == kMousePointerId ? PointerKind::Mouse : PointerKind::Touch;
                fresh.position = e.position;
                fresh.held = fresh.wentDown = true;
                _pointers.push_back(fresh);
                _positionsBefore.push_back(e.position);
                return true;
            }
            if (p->held) {
                p->position = e.position;
                return true;
            }
            if (p->wentUp) {
                blocked.push_back(e.target);
                return false;
            }
            p->position = e.position;
            p->held = p->wentDown = true;
            return true;
        case InputEventKind::PointerMove:
            if (!p) {
                if (e.target != kMousePointerId) return true;
                PointerState mouse;
                mouse.id = kMousePointerId;
                mouse.kind = PointerKind::Mouse;
                mouse.position = e.position;
                _pointers.push_back(mouse);
                _positionsBefore.push_back(e.position);
                return true;
            }
            if (p->kind == PointerKind::Touch && !p->held) return true;  // a released touch
            p->position = e.position;
            return true;
        case InputEventKind::PointerUp:
            if (!p || !p->held) return true;
            if (p->wentDown) {
                blocked.push_back(e.target);
                return false;
            }
            p->position = e.position;
            p->held = false;
            p->wentUp = true;
            return true;
        default:
            return true;
    }
}

void InputSystem::UpdatePrimary() {
    if (const PointerState* mouse = FindPointer(kMousePointerId)) {
        _primaryPosition = mouse->position;
        _primaryHeld = mouse->held;
        return;
    }
    _primaryHeld = false;
    bool placed = false;
    for (const PointerState& p : _pointers) {
        if (!p.held && !p.wentUp) continue;
        if (!placed) _primaryPosition = p.position;
        placed = true;
        _primaryHeld = _primaryHeld || p.held;
    }
}

void InputSystem::Poll() {
    BeginFrame();
    if (_source) _source->Poll(*this);
    // A game held by the app's life cycle has no frames of input: what comes meanwhile (and in
    // the frame that pauses) waits for the first frame back, so no press or release is lost and
    // recordings skip the hold. Held from the inspector, input goes on to its window, but is no
    // frame of play: recordings skip that too.
    if (_world.pausedByLifeCycle() && _world.paused()) return;
    if (_observer && !_world.paused())
        _observer(std::span<const InputEvent>(_queue).subspan(std::min(_carried, _queue.size())));
    // Events that waited come first: they happened before this frame's.
    _waiting.clear();
    for (const InputEvent& e : _queue) {
        if (!Apply(e)) _waiting.push_back(e);
    }
    std::swap(_queue, _waiting);
    _carried = _queue.size();
    for (std::size_t i = 0; i < _pointers.size(); ++i) {
        _pointers[i].delta = _pointers[i].position - _positionsBefore[i];
    }
    UpdatePrimary();
}

}  // namespace engine
