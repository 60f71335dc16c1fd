/*
 * Turns queued input events into per-frame state: what is held, what went down or up, how far
 * pointers moved and what was typed. Poll clears the last frame's changes, lets the source add
 * events, applies the queue and then derives deltas and the primary pointer. A key or pointer goes
 * down or up at most once a frame; an event that would break this waits for the next frame,
 * together with later ones for the same target. _positionsBefore matches _pointers index by index,
 * so both must grow and shrink together.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts `text` at `at`, moving `at` past it; a byte that starts no valid
// sequence (a stray continuation, an overlong form, a surrogate) is U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    // Read as unsigned, since shifting a negative char would spoil the tests on the leading bits.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;  // of the sequence the lead byte starts; 0 for none
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if ((lead >> 5) == 0x6) length = 2;
    if ((lead >> 4) == 0xE) length = 3;
    if ((lead >> 3) == 0x1E) length = 4;
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return kReplacement;
    }
    // Keeps the lead byte's payload bits: for E2 82 AC the length is 3 and the mask 0x0F, so c
    // goes from 0x2 to 0x82 to 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next >> 6) != 2) {
            ++at;
            return kReplacement;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. C0 80 decodes to 0, below
    // the 0x80 for two bytes, and is refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += static_cast<std::size_t>(length);
    return c;
}

// Values that UTF-8 cannot carry are replaced here too, because a Text event can reach the queue
// without passing through NextCodePoint. U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

InputSystem::InputSystem(World& world) : _world(world) {
    // Room reserved up front so that ordinary frames need not allocate; these are not limits.
    _pointers.reserve(16);
    _positionsBefore.reserve(16);
    _queue.reserve(64);
    _typed.reserve(64);
    _waiting.reserve(64);
    _world.AddFrameStep(FramePhase::Input, [this] { Poll(); });
}

InputSystem::~InputSystem() = default;

// Queues a release for whatever is still held, since the old source will no longer report it and
// it would stay down for good. The old source is destroyed here, so a pointer to it must not be
// used afterwards. A null source is allowed; Poll then skips it.
InputSource* InputSystem::SetSource(std::unique_ptr<InputSource> source) {
    for (const PointerState& p : _pointers) {
        if (p.held) QueuePointerUp(p.id, p.position);
    }
    // Starts at 1 because key 0 is not tracked, as in KeyBits and Apply.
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
void InputSystem::QueueText(std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        Queue({InputEventKind::Text, static_cast<int>(NextCodePoint(utf8, at)), {}});
    }
}

// Each pair of events sets and clears its own reason, so regaining focus does not lift a pause
// that came from minimising.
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
    // Casting const away is sound because this overload is called on a non-const object.
    return const_cast<PointerState*>(std::as_const(*this).FindPointer(id));
}

// An index outside the table reads as a key that is neither held nor changed.
std::uint8_t InputSystem::KeyBits(Key key) const noexcept {
    const auto index = static_cast<int>(key);
    return index > 0 && index < kKeyCount ? _keys[static_cast<std::size_t>(index)] : 0;
}

void InputSystem::BeginFrame() {
    // Touches released last frame are gone now.
    for (std::size_t i = _pointers.size(); i-- > 0;) {
        // Only touches vanish after their release; the mouse keeps its entry and its position. The
        // loop runs backwards so that erasing does not shift entries still to be visited.
        if (_pointers[i].kind == PointerKind::Touch && _pointers[i].wentUp) {
            _pointers.erase(_pointers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Rebuilt after the erasing, so its indices match those of _pointers again.
    _positionsBefore.clear();
    for (PointerState& p : _pointers) {
        p.wentDown = p.wentUp = false;
        p.delta = {0, 0};
        _positionsBefore.push_back(p.position);
    }
    // Drops the went-down and went-up bits and keeps what is held.
    for (std::uint8_t& bits : _keys) bits &= kHeld;
    _typed.clear();
    _blockedPointers.clear();
    _blockedKeys.clear();
    _primaryHeldBefore = _primaryHeld;
}

// Returns true when the event is dealt with, even if it was ignored, and false when it must wait.
// A touch that goes down, up, down and up within one frame is spread over four frames, one change
// in each.
bool InputSystem::Apply(const InputEvent& e) {
    if (e.kind == InputEventKind::Text) {
        // Characters never wait: what is typed within a frame reads as one run.
        if (e.target > 0) AppendUtf8(_typed, static_cast<char32_t>(e.target));
        return true;
    }
    const bool isKey = e.kind == InputEventKind::KeyDown || e.kind == InputEventKind::KeyUp;
    // Keys and pointers have separate lists because their numbers overlap: key 1 waiting must not
    // hold back pointer 1.
    std::vector<int>& blocked = isKey ? _blockedKeys : _blockedPointers;
    // Once one event of a target waits, its later ones wait too, or a move could overtake the
    // press or release before it.
    if (Contains(blocked, e.target)) return false;

    if (isKey) {
        if (e.target <= 0 || e.target >= kKeyCount) return true;  // not a key we track
        std::uint8_t& bits = _keys[static_cast<std::size_t>(e.target)];
        const bool down = e.kind == InputEventKind::KeyDown;
        if (((bits & kHeld) != 0) == down) return true;  // repeat or stray release
        // The key has already changed in this frame; a second change would overwrite the first
        // before anyone could read it.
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
                // Starting from the event's own position gives a new pointer a delta of zero
                // instead of a jump.
                _positionsBefore.push_back(e.position);
                return true;
            }
            if (p->held) {
                p->position = e.position;
                return true;
            }
            // A release and a new press in one frame would hide the release, so the press waits.
            if (p->wentUp) {
                blocked.push_back(e.target);
                return false;
            }
            p->position = e.position;
            p->held = p->wentDown = true;
            return true;
        case InputEventKind::PointerMove:
            if (!p) {
                // A touch exists only from its press on, while the mouse may move before any
                // button is down.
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
            // Pressed in this same frame: the release waits, so a quick tap is seen as held for
            // one frame.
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

// The mouse wins whenever it has an entry. Otherwise the first touch in the list gives the
// position, and any held touch counts as held. With no touches the last position stays.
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
    // Comes before the pause check below, so a held game does not see the last frame's presses and
    // releases again and again.
    BeginFrame();
    if (_source) _source->Poll(*this);
    // A game held by the app's life cycle has no frames of input: what comes meanwhile (and in
    // the frame that pauses) waits for the first frame back, so no press or release is lost and
    // recordings skip the hold. Held from the inspector, input goes on to its window, but is no
    // frame of play: recordings skip that too.
    if (_world.pausedByLifeCycle() && _world.paused()) return;
    // The first _carried events were shown to the observer when they arrived; skipping them keeps
    // a waiting event from being recorded twice.
    if (_observer && !_world.paused())
        _observer(std::span<const InputEvent>(_queue).subspan(std::min(_carried, _queue.size())));
    // Events that waited come first: they happened before this frame's.
    _waiting.clear();
    for (const InputEvent& e : _queue) {
        if (!Apply(e)) _waiting.push_back(e);
    }
    // What waited becomes the front of the next frame's queue, and the swap keeps both buffers'
    // memory for reuse.
    std::swap(_queue, _waiting);
    _carried = _queue.size();
    for (std::size_t i = 0; i < _pointers.size(); ++i) {
        // Taken after the whole queue, so several moves in one frame add up to a single delta.
        _pointers[i].delta = _pointers[i].position - _positionsBefore[i];
    }
    UpdatePrimary();
}

}  // namespace engine
