#pragma once
// The world's input state for this frame: pointers (the mouse and each touch), keys, and the
// primary pointer. Polled in FramePhase::Input from the installed InputSource; read by the
// pointer system, by the Input facade and by hosts.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/input/InputSource.h"
#include "engine/input/Key.h"

namespace engine {

enum class PointerKind : std::uint8_t {
    Mouse,  // always there once seen; hovers while its button is up
    Touch,  // there from its press to the frame of its release
};

// The mouse's pointer id; touches use ids from 0.
inline constexpr int kMousePointerId = -1;

struct PointerState {
    int id = 0;
    PointerKind kind = PointerKind::Touch;
    Vec2 position{0, 0};    // screen pixels from the lower left, y up
    Vec2 delta{0, 0};       // moved since the last frame
    bool held = false;      // the button or finger is down
    bool wentDown = false;  // this frame
    bool wentUp = false;    // this frame
};

// One reported event, as queued: a pointer's press, move or release at a position, or a key.
// Text is one typed character (its Unicode code point in `target`), as the platform composes it
// from keys (shift, dead keys, input methods).
enum class InputEventKind : std::uint8_t {
    PointerDown,
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    Text
};
struct InputEvent {
    InputEventKind kind;
    int target;  // pointer id, or the key's value
    Vec2 position{0, 0};
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class InputSystem final : public WorldSystem {
public:
    explicit InputSystem(World& world);
    ~InputSystem() override;

    // Installs the source polled every frame (nullptr: none); returns it for further setup.
    // Whatever the old source held is released in the next frame, so no pointer or key stays
    // stuck down.
    InputSource* SetSource(std::unique_ptr<InputSource> source);
    [[nodiscard]] InputSource* source() const noexcept { return _source.get(); }

    // --- Reports, from a source's Poll (or a test between frames) ---
    // Applied in order at the end of the Input phase. One press or release per pointer and per
    // key takes effect each frame; a second one (and what follows it for that pointer or key)
    // waits for the next frame, so even a tap within one frame is seen held for a frame.
    // A move of the mouse creates its pointer; a move of an unknown touch is ignored; a
    // release of a pointer that is not down is ignored.
    void QueuePointerDown(int id, Vec2 position);
    void QueuePointerMove(int id, Vec2 position);
    void QueuePointerUp(int id, Vec2 position);
    void QueueKey(Key key, bool down);
    // Every character of `utf8` typed, in order (a byte that is no UTF-8 counts as U+FFFD).
    void QueueText(std::string_view utf8);
    void Queue(const InputEvent& event) { _queue.push_back(event); }

    // Sees, once per frame that is not paused, every event reported for it (queued since the last
    // frame and by the source), in order, before they are applied: how input is recorded. Events
    // that waited for this frame are not repeated. An empty function removes the observer.
    using Observer = std::function<void(std::span<const InputEvent>)>;
    void SetObserver(Observer observer) { _observer = std::move(observer); }

    // Applied at once, not queued: pauses or resumes the world (World::SetPaused). Input queued
    // while the app's life cycle holds the world waits for the first frame after it resumes;
    // while only the inspector holds it, input goes on (to the inspector's window).
    void ReportAppEvent(AppEvent event);

    // --- This frame ---
    // Every pointer: the mouse (once seen) and the touches down or released this frame, in the
    // order they appeared.
    [[nodiscard]] std::span<const PointerState> pointers() const noexcept { return _pointers; }
    [[nodiscard]] const PointerState* FindPointer(int id) const noexcept;

    [[nodiscard]] bool KeyHeld(Key key) const noexcept { return KeyBits(key) & kHeld; }
    [[nodiscard]] bool KeyDown(Key key) const noexcept { return KeyBits(key) & kWentDown; }
    [[nodiscard]] bool KeyUp(Key key) const noexcept { return KeyBits(key) & kWentUp; }
    // The characters typed this frame, UTF-8.
    [[nodiscard]] std::string_view typedText() const noexcept { return _typed; }

    // The primary pointer: the mouse once it has been seen; otherwise the touches, held while
    // any touch is down, going down with the first and up with the last, at the position of the
    // oldest touch (the last such position after every touch has ended).
    [[nodiscard]] Vec2 primaryPosition() const noexcept { return _primaryPosition; }
    [[nodiscard]] bool primaryHeld() const noexcept { return _primaryHeld; }
    [[nodiscard]] bool primaryDown() const noexcept { return _primaryHeld && !_primaryHeldBefore; }
    [[nodiscard]] bool primaryUp() const noexcept { return !_primaryHeld && _primaryHeldBefore; }

private:
    static constexpr std::uint8_t kHeld = 1, kWentDown = 2, kWentUp = 4;
    void Poll();
    void BeginFrame();
    // False when the event has to wait for the next frame.
    bool Apply(const InputEvent& event);
    void UpdatePrimary();
    [[nodiscard]] std::uint8_t KeyBits(Key key) const noexcept;
    PointerState* Find(int id) noexcept;

    World& _world;
    std::unique_ptr<InputSource> _source;
    std::vector<PointerState> _pointers;
    std::vector<Vec2> _positionsBefore;  // parallel to _pointers, for the deltas
    std::array<std::uint8_t, kKeyCount> _keys{};
    std::string _typed;
    std::vector<InputEvent> _queue;
    std::vector<InputEvent> _waiting;
    std::size_t _carried = 0;  // events at the front of _queue that waited from the last frame
    Observer _observer;
    std::vector<int> _blockedPointers;  // ids whose further events wait for the next frame
    std::vector<int> _blockedKeys;
    Vec2 _primaryPosition{0, 0};
    bool _primaryHeld = false;
    bool _primaryHeldBefore = false;
};

}  // namespace engine
