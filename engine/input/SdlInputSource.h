#pragma once
// Input from SDL2 events: the mouse as pointer kMousePointerId (left button), every touch
// finger as its own pointer (ids from 0, the smallest free one when the finger lands, kept
// until it lifts), the keyboard (key repeats ignored).
//
// Contract with the windowed host: the host initialises SDL's video subsystem and creates the
// window, sets Screen to the window's size in pixels, then installs the source:
//     world.System<InputSystem>().SetSource(std::make_unique<SdlInputSource>());
// Every frame, in FramePhase::Input, the source drains SDL's event queue: it is the only
// caller of SDL_PollEvent, so code that needs raw events (the immediate-mode UI) registers a
// listener. A window resize updates Screen (in pixels). Mouse positions are scaled from window
// coordinates to Screen pixels, so they match on high-density displays too. The host stops
// when quitRequested() turns true.
// Mouse events that SDL synthesises from touches are ignored, so a finger counts once. While
// the mouse is outside the window its position keeps being reported (outside the screen), so
// hovering ends and followers of the pointer see it leave.
//
// A pointer source (the autoplay bot's script) can stand in for the mouse and the fingers: while
// one is set, SDL's pointer events are not reported and the pointer source is polled after the
// events, while window events (close, resize) and the keyboard are read as always.
// Losing focus, minimising and the platform's background events pause the world
// (InputSystem::ReportAppEvent); losing focus does not while a pointer source plays.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/input/InputSource.h"

namespace engine {

class SdlInputSource final : public InputSource {
public:
    // Called with every event (an `const SDL_Event*`) before the source handles it.
    using RawEventListener = std::function<void(const void* sdlEvent)>;

    SdlInputSource();
    ~SdlInputSource() override;

    void SetRawEventListener(RawEventListener listener) { _rawListener = std::move(listener); }
    // Reports the pointers from `source` instead of from SDL (nullptr: from SDL again); returns it.
    InputSource* SetPointerSource(std::unique_ptr<InputSource> source);
    // The window was closed or the platform asked the game to quit.
    [[nodiscard]] bool quitRequested() const noexcept { return _quitRequested; }

    void Poll(InputSystem& input) override;

private:
    struct Finger {
        std::int64_t device;
        std::int64_t finger;
        int pointerId;
    };
    int PointerIdFor(std::int64_t device, std::int64_t finger, bool landing);
    void Forget(int pointerId);

    void FollowMouseOutside(InputSystem& input);

    RawEventListener _rawListener;
    std::unique_ptr<InputSource> _pointerSource;
    bool _systemPointerShown = true;  // as last told to SDL
    std::vector<Finger> _fingers;
    bool _quitRequested = false;
    std::uint32_t _mouseLeftWindow = 0;  // id of the window the mouse left, 0 while inside
    int _outsideX = 0, _outsideY = 0;
};

}  // namespace engine
