#pragma once
// The pointer event system. Once per frame, in FramePhase::Pointer, it takes every pointer of
// the InputSystem (the mouse, each touch, each with a stable id), casts it through every enabled
// raycaster and delivers events to handler components (PointerHandlers.h).
//
// One pass, for each pointer in the order the pointers appeared:
//  1. The record takes the pointer's position and delta; on a press its press flags turn on, on
//     a release `pressed` turns off (so raycasters already see the new state); the click flag
//     stays until the release has been delivered.
//  2. Every raycaster appends its hits; the results are sorted (Raycast) and the first becomes
//     the current raycast.
//  3. Hover: objects the pointer left get exit events (deepest first), objects it came over get
//     enter events (outermost first). The hovered set is the hit object and its ancestors.
//  4. Press: the press goes to the nearest object (the hit or an ancestor) with a press handler;
//     the drag target is the nearest one with a drag handler.
//  5. Drag: once the press has moved at least the drag threshold from where it began, the drag
//     target gets a begin-drag event, then a drag event; later a drag event on every pass in
//     which the pointer moved, wherever it is.
//  6. Release: end-drag to the drag target when a drag began, then release to the press object;
//     the release reads as a click (clickCandidate) when the press never became a drag and the
//     pointer is still over the press object. The click flag turns off after it.
//  7. A touch that was released leaves: exit events for everything it hovered, and its record
//     is destroyed.
// Objects destroyed or deactivated by a handler simply stop receiving events.
//
// A full-screen screen over the game (an ad, a debugger) covers it: while any cover is on, the
// pass consults no raycaster and delivers nothing. Presses in progress end when the cover comes
// (end-drag to a drag, a release that is no click, exits); a pointer still down when the last
// cover goes starts nothing until it is pressed anew. Such screens read the polled pointer.
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Fwd.h"
#include "engine/input/PointerEventData.h"

namespace engine {

struct PointerState;

class PointerSystem final : public WorldSystem {
public:
    static constexpr float kDefaultDragThreshold = 10.f;

    explicit PointerSystem(World& world);
    ~PointerSystem() override;

    // Pixels a press must move from where it began before it turns into a drag (>= 0).
    [[nodiscard]] float dragThreshold() const noexcept { return _dragThreshold; }
    void SetDragThreshold(float pixels);  // InvalidArgumentError below 0

    // The records of the pointers present now, in the order they appeared.
    [[nodiscard]] const std::vector<std::unique_ptr<PointerEventData>>& pointers() const noexcept {
        return _records;
    }
    [[nodiscard]] PointerEventData* FindPointer(int pointerId) const noexcept;

    // Every enabled raycaster, in enabling order.
    [[nodiscard]] const std::vector<Raycaster*>& raycasters() const noexcept { return _raycasters; }
    // Casts the pointer through every raycaster into `results` (cleared first), sorted: higher
    // raycaster sort order, then higher event camera depth, then higher sorting order, then
    // higher depth, then nearer distance; ties keep the raycasters' order.
    void Raycast(const PointerEventData& pointer, std::vector<RaycastResult>& results);

    // Turns the cover that `holder` keeps on or off (any number of holders; idempotent).
    void SetCovered(const void* holder, bool covered);
    [[nodiscard]] bool covered() const noexcept { return !_coveredBy.empty(); }

    // Used by Raycaster.
    void AddRaycaster(Raycaster& raycaster);
    void RemoveRaycaster(Raycaster& raycaster) noexcept;

private:
    void Pass();
    void Process(PointerEventData& record, const PointerState& state);
    void UpdateHover(PointerEventData& record, SceneObject* hit);
    void Leave(PointerEventData& record);
    // Ends the pointer's press (without a click) and its hover, and drops its record.
    void Cancel(PointerEventData& record);
    PointerEventData& RecordFor(const PointerState& state);

    World& _world;
    InputSystem& _input;
    float _dragThreshold = kDefaultDragThreshold;
    std::vector<std::unique_ptr<PointerEventData>> _records;
    std::vector<Raycaster*> _raycasters;
    std::vector<RaycastResult> _results;
    std::vector<const void*> _coveredBy;
    bool _inPass = false;
    bool _raycastersDirty = false;
};

}  // namespace engine
