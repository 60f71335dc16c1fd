#pragma once
// Input from a script, for tests and the autoplay bot: a timeline of steps run one frame after
// another. Steps run in order at the frame's Input phase until a Wait; glides (MoveTo with a
// frame count) run beside the timeline, so several pointers can move at once.
//
//   source.Press(0, a).MoveTo(0, b, 10).Wait(10).Release(0);   // drag a -> b over 10 frames
//
// Pointer id kMousePointerId (-1) is the mouse: moving it without a press hovers, and it stays
// after a release. Any other id is a touch that exists from its press to its release.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputSource.h"
#include "engine/input/Key.h"

namespace engine {

class ScriptedInputSource final : public InputSource {
public:
    ScriptedInputSource& Press(int pointerId, Vec2 screenPoint);
    // Jumps there in the frame this step runs (a move in its press's frame moves the press).
    ScriptedInputSource& MoveTo(int pointerId, Vec2 screenPoint);
    // Moves in equal steps over the next `frames` frames (one move per frame, starting the frame
    // after this step runs), reaching the point on the last; so Press(id, a).MoveTo(id, b, n)
    // .Wait(n).Release(id) releases at b. `frames` < 1 counts as 1.
    ScriptedInputSource& MoveTo(int pointerId, Vec2 screenPoint, int frames);
    // Releases where the pointer is; stops its glide.
    ScriptedInputSource& Release(int pointerId);
    // Press at `from`, glide to `to` over `frames` frames, release there; the steps after it
    // run in the frame of the release.
    ScriptedInputSource& Drag(int pointerId, Vec2 from, Vec2 to, int frames);
    // Press, hold for one frame, release.
    ScriptedInputSource& Tap(int pointerId, Vec2 screenPoint);
    ScriptedInputSource& KeyDown(Key key);
    ScriptedInputSource& KeyUp(Key key);
    // Types `utf8` as the platform reports typing (the characters, not the keys behind them).
    ScriptedInputSource& Type(std::string_view utf8);
    // What the platform would say about the window or the app (focus, minimised, background).
    ScriptedInputSource& SendAppEvent(AppEvent event);
    // The steps after this one run `frames` frames later.
    ScriptedInputSource& Wait(int frames);
    // Runs `action` when the timeline gets there (e.g. to look up where to press next).
    ScriptedInputSource& Call(std::function<void(ScriptedInputSource&)> action);

    // Nothing left to run: no steps, no wait, no glide.
    [[nodiscard]] bool idle() const noexcept {
        return _steps.empty() && _waitLeft == 0 && _glides.empty();
    }
    // Where the script last put the pointer (its press or move point; (0, 0) before any).
    [[nodiscard]] Vec2 PositionOf(int pointerId) const noexcept;

    void Poll(InputSystem& input) override;

private:
    enum class StepKind { Press, Move, Glide, Release, KeyDown, KeyUp, Text, AppEvent, Wait, Call };
    struct Step {
        StepKind kind;
        int pointerId = 0;
        Vec2 point{0, 0};
        int frames = 0;
        Key key = Key::None;
        AppEvent appEvent = AppEvent::FocusGained;
        std::string text{};
        std::function<void(ScriptedInputSource&)> action{};
    };
    struct Glide {
        int pointerId;
        Vec2 from;
        Vec2 to;
        int frames;
        int done = 0;
    };

    ScriptedInputSource& Add(Step step);
    void Run(Step& step, InputSystem& input);
    void SetPosition(int pointerId, Vec2 point);

    std::deque<Step> _steps;
    std::vector<Glide> _glides;
    std::vector<std::pair<int, Vec2>> _positions;
    int _waitLeft = 0;
};

}  // namespace engine
