/*
 * Turns the pointer states of InputSystem into hover, press, drag and release events on scene
 * objects, once per frame in FramePhase::Pointer. Pass finds or makes a record for each pointer;
 * Process then raycasts for the front hit, updates the hover list and sends press, drag and
 * release events in that order. What must last between frames lives in the record, while the
 * raycast results are a buffer refilled for each pointer. While the system is covered, the records
 * are cancelled instead of processed. Targets are kept as handles and resolved again before each
 * delivery, because a handler may destroy them.
 */
#include "engine/input/PointerSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Errors.h"
#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PointerHandlers.h"
#include "engine/input/Raycaster.h"

namespace engine {

namespace {

// The first active and enabled component on `object` implementing H.
template <class H>
H* HandlerOn(const SceneObject& object) {
    if (object.IsDestroyed() || !object.activeInHierarchy()) return nullptr;
    for (const auto& component : object.components()) {
        if (!component->isActiveAndEnabled()) continue;
        // The handler interfaces do not derive from Component, so this is a cross-cast that needs
        // the component's dynamic type.
        if (auto* handler = dynamic_cast<H*>(component.get())) return handler;
    }
    return nullptr;
}

// `from` or its nearest ancestor with an H handler.
template <class H>
SceneObject* NearestWith(SceneObject* from) {
    for (SceneObject* at = from; at; at = at->parent()) {
        // An inactive object yields no handler, so the search passes over it and goes on to its
        // parent.
        if (HandlerOn<H>(*at)) return at;
    }
    return nullptr;
}

// Hands the event to every active and enabled component on the target implementing H, in
// component order, so a button's click and its press animation both hear the press. A handler
// that deactivates or destroys the object ends the delivery.
template <class H, class Call>
void Send(const Handle<SceneObject>& target, Call&& call) {
    for (std::size_t i = 0;; ++i) {
        // Object and component list are fetched again in each round, because the previous handler
        // may have destroyed the object or changed the list, which would leave kept references
        // dangling.
        SceneObject* object = target.get();
        if (!object || object->IsDestroyed() || !object->activeInHierarchy()) return;
        const auto& components = object->components();
        if (i >= components.size()) return;
        Component* component = components[i].get();
        if (!component->isActiveAndEnabled()) continue;
        auto* handler = dynamic_cast<H*>(component);
        if (!handler) continue;
        GuardedCall(component, [&] { call(*handler); });
    }
}

// `object` is `ancestor` or lies below it.
bool IsOrHasAncestor(const SceneObject* object, const SceneObject* ancestor) {
    if (!ancestor) return false;
    for (const SceneObject* at = object; at; at = at->parent()) {
        if (at == ancestor) return true;
    }
    return false;
}

bool Contains(const std::vector<Handle<SceneObject>>& list, const Handle<SceneObject>& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

PointerSystem::PointerSystem(World& world) : _world(world), _input(world.System<InputSystem>()) {
    _records.reserve(16);
    _raycasters.reserve(8);
    _results.reserve(32);
    _world.AddFrameStep(FramePhase::Pointer, [this] { Pass(); });
}

PointerSystem::~PointerSystem() = default;

void PointerSystem::SetDragThreshold(float pixels) {
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!(pixels >= 0)) {
        throw InvalidArgumentError(Str("PointerSystem::SetDragThreshold: ", pixels,
                                       " pixels is not a threshold (must be 0 or more)"));
    }
    _dragThreshold = pixels;
}

PointerEventData* PointerSystem::FindPointer(int pointerId) const noexcept {
    for (const auto& record : _records) {
        if (record->_pointerId == pointerId) return record.get();
    }
    return nullptr;
}

void PointerSystem::AddRaycaster(Raycaster& raycaster) {
    if (std::find(_raycasters.begin(), _raycasters.end(), &raycaster) == _raycasters.end()) {
        _raycasters.push_back(&raycaster);
    }
}

void PointerSystem::RemoveRaycaster(Raycaster& raycaster) noexcept {
    // During a pass the slot is emptied instead, so the loop over raycasters stays in step.
    auto it = std::find(_raycasters.begin(), _raycasters.end(), &raycaster);
    if (it == _raycasters.end()) return;
    if (_inPass) {
        *it = nullptr;
        _raycastersDirty = true;
    } else {
        _raycasters.erase(it);
    }
}

void PointerSystem::Raycast(const PointerEventData& pointer, std::vector<RaycastResult>& results) {
    results.clear();
    for (std::size_t i = 0; i < _raycasters.size(); ++i) {
        Raycaster* raycaster = _raycasters[i];
        if (!raycaster || !raycaster->isActiveAndEnabled()) continue;
        const std::size_t before = results.size();
        // A raycaster that fails loses the hits it had already appended: with 3 results before it
        // and 5 after, the list is cut back to 3 and the next raycaster goes on from there.
        if (!GuardedCall(raycaster, [&] { raycaster->Raycast(pointer, results); })) {
            results.resize(before);
            continue;
        }
        for (std::size_t r = before; r < results.size(); ++r) {
            results[r].raycaster = Handle<Raycaster>(raycaster);
            results[r].screenPosition = pointer._position;
            results[r].index = static_cast<int>(r);
        }
    }
    const auto cameraDepth = [](const RaycastResult& result) {
        const Raycaster* raycaster = result.raycaster.get();
        const Camera* camera = raycaster ? raycaster->eventCamera() : nullptr;
        return camera ? camera->depth() : 0.f;
    };
    // Sorts front to back: raycaster sort order, camera depth, sortingOrder, depth, then distance.
    // A hit at distance 50 from a raycaster of order 1 thus beats one at distance 2 from order 0.
    // The index is unique within the list, so full ties keep their appending order although
    // std::sort is not stable.
    std::sort(results.begin(), results.end(), [&](const RaycastResult& a, const RaycastResult& b) {
        const Raycaster* ra = a.raycaster.get();
        const Raycaster* rb = b.raycaster.get();
        const int orderA = ra ? ra->sortOrder() : 0;
        const int orderB = rb ? rb->sortOrder() : 0;
        if (orderA != orderB) return orderA > orderB;
        // Hits of one raycaster share a camera, so its depth is looked up only for pairs from
        // different raycasters.
        if (ra != rb) {
            const float depthA = cameraDepth(a);
            const float depthB = cameraDepth(b);
            if (depthA != depthB) return depthA > depthB;
        }
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.index < b.index;
    });
}

PointerEventData& PointerSystem::RecordFor(const PointerState& state) {
    if (PointerEventData* record = FindPointer(state.id)) return *record;
    auto record = std::make_unique<PointerEventData>(state.id, state.position);
    record->_hovered.reserve(8);
    record->_hoveredNext.reserve(8);
    // The record is owned through a unique_ptr, so references to it stay valid when the list of
    // records grows.
    _records.push_back(std::move(record));
    return *_records.back();
}

// A holder is listed once however often it reports true, so one false undoes it. With two holders,
// the other one's entry stays when the first lets go.
void PointerSystem::SetCovered(const void* holder, bool covered) {
    const auto it = std::find(_coveredBy.begin(), _coveredBy.end(), holder);
    if (covered && it == _coveredBy.end()) _coveredBy.push_back(holder);
    if (!covered && it != _coveredBy.end()) _coveredBy.erase(it);
}

void PointerSystem::Pass() {
    _inPass = true;
    if (covered()) {
        // Cancelling retires the record, so a pointer that is still there afterwards gets a new
        // one. A button held all the while does not resume its press, since only wentDown sets
        // _pressed.
        for (const auto& record : _records) Cancel(*record);
    } else {
        for (const PointerState& state : _input.pointers()) {
            PointerEventData& record = RecordFor(state);
            Process(record, state);
            // Done after Process, so the release is delivered before the exit events.
            if (state.kind == PointerKind::Touch && state.wentUp) Leave(record);
        }
    }
    // Retired records are freed only here, after the loops, because handlers and the loops above
    // still use them during the pass.
    std::erase_if(_records, [](const auto& record) { return record->IsDestroyed(); });
    _inPass = false;
    if (_raycastersDirty) {
        std::erase(_raycasters, nullptr);
        _raycastersDirty = false;
    }
}

void PointerSystem::Process(PointerEventData& record, const PointerState& state) {
    const bool press = state.wentDown;
    const bool release = state.wentUp;
    record._position = state.position;
    record._delta = state.delta;
    if (press) {
        record._pressed = record._clickCandidate = true;
        record._dragging = false;
        record._pressPosition = state.position;
    }
    // The click flag outlives the release until the release has been delivered, so a release
    // handler can tell a click from the end of a drag or a slide away.
    if (release) record._pressed = false;

    Raycast(record, _results);
    record._currentRaycast = _results.empty() ? RaycastResult{} : _results.front();
    SceneObject* hit = record._currentRaycast.object.get();
    const bool leaving = release && state.kind == PointerKind::Touch;
    // A lifted touch keeps the hover list of its previous pass: it enters nothing new, and Leave
    // sends the exits to exactly those objects.
    if (!leaving) UpdateHover(record, hit);

    if (press) {
        record._pressRaycast = record._currentRaycast;
        // Press and drag targets are searched separately from the same hit. For a button inside a
        // draggable list, the button can take the press while the list takes the drag.
        SceneObject* downTarget = NearestWith<PointerDownHandler>(hit);
        record._pressObject = downTarget ? downTarget : NearestWith<PointerUpHandler>(hit);
        record._dragObject = NearestWith<DragHandler>(hit);
        if (downTarget) {
            Send<PointerDownHandler>(record._pressObject,
                                     [&](PointerDownHandler& h) { h.OnPointerDown(record); });
        }
    }

    // The release pass is included, so a quick flick that first crosses the threshold as it is
    // released still gets its begin, drag and end events, all in one pass.
    if (record._pressed || release) {
        const float moved = glm::length(record._position - record._pressPosition);
        // Distance is the straight line from the press point, not the path travelled. With a
        // threshold of 10, a press at (100, 100) now at (106, 108) has moved exactly 10 and
        // counts. The test for more than 0 keeps a threshold of 0 from starting a drag without
        // movement. The click flag drops even when there is no drag target.
        if (!record._dragging && moved > 0 && moved >= _dragThreshold) {
            record._clickCandidate = false;
            if (record._dragObject.IsAlive()) {
                record._dragging = true;
                Send<BeginDragHandler>(record._dragObject,
                                       [&](BeginDragHandler& h) { h.OnBeginDrag(record); });
                Send<DragHandler>(record._dragObject, [&](DragHandler& h) { h.OnDrag(record); });
            }
        } else if (record._dragging && record._delta != Vec2{0, 0}) {
            Send<DragHandler>(record._dragObject, [&](DragHandler& h) { h.OnDrag(record); });
        }
    }

    if (release) {
        // The drag ends before the release is sent, and its flag is cleared first, so both
        // handlers read dragging() as false.
        if (record._dragging) {
            record._dragging = false;
            Send<EndDragHandler>(record._dragObject,
                                 [&](EndDragHandler& h) { h.OnEndDrag(record); });
        }
        // A click ends over the object it pressed.
        if (!IsOrHasAncestor(hit, record._pressObject.get())) record._clickCandidate = false;
        Send<PointerUpHandler>(record._pressObject,
                               [&](PointerUpHandler& h) { h.OnPointerUp(record); });
        record._clickCandidate = false;
        record._pressObject.Reset();
        record._dragObject.Reset();
    }
}

// Compares the old chain of hovered objects with the new one and notifies only the difference.
// Moving from child B to child C of A changes {B, A} to {C, A}: B gets an exit, C an enter, and A
// nothing. Exits run from the innermost object outwards, enters from the outermost inwards.
void PointerSystem::UpdateHover(PointerEventData& record, SceneObject* hit) {
    auto& next = record._hoveredNext;
    next.clear();
    for (SceneObject* at = hit; at; at = at->parent()) next.emplace_back(at);
    for (const auto& object : record._hovered) {
        if (!Contains(next, object)) {
            Send<PointerExitHandler>(object,
                                     [&](PointerExitHandler& h) { h.OnPointerExit(record); });
        }
    }
    for (std::size_t i = next.size(); i-- > 0;) {
        if (!Contains(record._hovered, next[i])) {
            Send<PointerEnterHandler>(next[i],
                                      [&](PointerEnterHandler& h) { h.OnPointerEnter(record); });
        }
    }
    // Swapped last, so handlers above still read the old list through hovered(). Both vectors keep
    // their capacity for the next pass.
    std::swap(record._hovered, record._hoveredNext);
}

void PointerSystem::Cancel(PointerEventData& record) {
    // Cleared before the events go out, so the release handler sees no click, yet the press object
    // still learns that its press is over.
    record._pressed = record._clickCandidate = false;
    if (record._dragging) {
        record._dragging = false;
        Send<EndDragHandler>(record._dragObject, [&](EndDragHandler& h) { h.OnEndDrag(record); });
    }
    Send<PointerUpHandler>(record._pressObject,
                           [&](PointerUpHandler& h) { h.OnPointerUp(record); });
    record._pressObject.Reset();
    record._dragObject.Reset();
    Leave(record);
}

void PointerSystem::Leave(PointerEventData& record) {
    // A record that is already retired must not send its exits a second time.
    if (record.IsDestroyed()) return;
    for (const auto& object : record._hovered) {
        Send<PointerExitHandler>(object, [&](PointerExitHandler& h) { h.OnPointerExit(record); });
    }
    record._hovered.clear();
    // Only marks the record as destroyed; Pass erases it once its loop is done.
    record.Retire();
}

}  // namespace engine
