/*
 * Recording appends local poses to a history, and playback searches that history for the two
 * records around a time, blends them and writes the result to the transform. _lastPlayIndex
 * carries the search position from one Play to the next, and StartPlay and Clear set it back to 0.
 * The Manager forwards each call to its recorders in the order they were added.
 */
#include "src/Toolkit/Input/TransformRecorder.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/RigidBody.h"
#include "src/Toolkit/Core/PRS.h"

namespace Olvarn {

TransformRecorder::Param TransformRecorder::Param::Lerp(const Param& from, const Param& to,
                                                        float normalized) {
    const float u = std::clamp(normalized, 0.f, 1.f);
    // The time stamp is blended with the same factor as the pose: from 2 to 4 at 0.25 gives 2.5.
    const PRS pose = PRS::Lerp({from.position, from.rotation, from.scale},
                               {to.position, to.rotation, to.scale}, u);
    return {from.time + (to.time - from.time) * u, pose.position, pose.rotation, pose.scale};
}

void TransformRecorder::Param::VisitFields(engine::FieldVisitor& v) {
    v("time", time);
    v("position", position);
    v("rotation", rotation);
    v("scale", scale);
}

void TransformRecorder::Record(float time) {
    const engine::Transform& t = transform();
    _history.push_back({time, t.localPosition(), t.localRotation(), t.localScale()});
}

void TransformRecorder::Clear() {
    _history.clear();
    _lastPlayIndex = 0;
}

void TransformRecorder::StartPlay(bool forceMode) {
    _lastPlayIndex = 0;
    if (!forceMode) return;
    engine::SceneObject& object = sceneObject();
    // Physics and animation would otherwise keep writing to the transform that Play sets. The
    // listener is told last, when these are already switched over.
    if (auto* body = object.GetComponent<engine::RigidBody>()) body->SetKinematic(true);
    if (auto* body = object.GetComponent<engine::RigidBody2D>()) body->SetKinematic(true);
    if (auto* animator = object.GetComponent<engine::Animator>()) animator->SetEnabled(false);
    if (auto* agent = object.GetComponent<engine::NavigationAgent>()) agent->SetEnabled(false);
    if (auto* listener = object.GetComponent<IPlayEvent>()) listener->StartPlay();
}

void TransformRecorder::Play(float time) {
    Param param;
    // The hint goes in by value and comes back through the reference, so writing the new index
    // cannot disturb the running search.
    TryGetParam(time, _lastPlayIndex, param, _lastPlayIndex);
    Apply(param);
}

void TransformRecorder::Apply(const Param& param) {
    engine::Transform& t = transform();
    // The pose is applied in local space, as it was recorded, so a replay moves along with the
    // parent.
    t.SetLocalPosition(param.position);
    t.SetLocalRotation(param.rotation);
    t.SetLocalScale(param.scale);
}

bool TransformRecorder::TryGetParam(float time, int index, Param& result, int& newIndex) const {
    const int n = static_cast<int>(_history.size());
    if (n == 0) {
        result = {};
        newIndex = -1;
        return false;
    }
    auto at = [this](int i) -> const Param& { return _history[static_cast<std::size_t>(i)]; };
    if (time < at(0).time) {
        result = at(0);
        newIndex = 0;
        return false;
    }
    if (time > at(n - 1).time) {
        result = at(n - 1);
        newIndex = n;
        return false;
    }
    // The hint can be -1 or n after an earlier step outside the history, so it is brought back
    // into range before it is used as an index.
    int i = std::clamp(index, 0, n - 1);
    // Going back in time: step down to the first record, going down, that is earlier.
    if (at(i).time > time) {
        while (i > 1 && !(at(i).time < time)) --i;
    }
    // Starts at 1 at the lowest because each step needs the record before k. With records at 0, 1
    // and 2, time 1.5 and hint 0, k = 1 is skipped and k = 2 blends records 1 and 2 at 0.5,
    // leaving 1 as the new hint.
    for (int k = std::max(i, 1); k < n; ++k) {
        if (at(k).time < time) continue;
        const Param& a = at(k - 1);
        const Param& b = at(k);
        const float span = b.time - a.time;
        // Two records with the same time would give 0 / 0 here; the earlier one is taken instead.
        const float fraction = span == 0 ? 0.f : std::clamp((time - a.time) / span, 0.f, 1.f);
        result = Param::Lerp(a, b, fraction);
        newIndex = k - 1;
        return true;
    }
    // A single record asked for at exactly its own time ends up here, because the loop has no pair
    // to visit.
    result = at(n - 1);
    newIndex = n - 1;
    return false;
}

std::vector<TransformRecorder*> TransformRecorder::AddRecorderSelfAndChildren(
    engine::Transform& transform) {
    std::vector<TransformRecorder*> added;
    for (engine::Transform* t :
         transform.sceneObject().GetComponentsInChildren<engine::Transform>()) {
        // The new recorders join no Manager here; that takes AddRecorder or FindRecorders.
        added.push_back(&t->sceneObject().AddComponent<TransformRecorder>());
    }
    return added;
}

// ---- Manager ----

bool TransformRecorder::Manager::AddRecorder(TransformRecorder& recorder) {
    // Slot 3 with generation 2 gives 3 * 2^32 + 2 = 12884901890, so a recorder in a reused slot
    // with a new generation counts as a different one. The index is widened before the shift to
    // keep its bits.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(recorder.slotIndex()) << 32) | recorder.slotGeneration();
    if (!_known.insert(key).second) return false;
    _recorders.emplace_back(recorder);
    return true;
}

int TransformRecorder::Manager::FindRecorders(const engine::SceneObject& root,
                                              bool includeInactive) {
    int added = 0;
    for (TransformRecorder* recorder :
         root.GetComponentsInChildren<TransformRecorder>(includeInactive)) {
        if (AddRecorder(*recorder)) ++added;
    }
    return added;
}

void TransformRecorder::Manager::Record(float time) {
    // A destroyed recorder stops the loop midway, after those before it have already recorded; the
    // other loops below behave the same way.
    for (const auto& recorder : _recorders) recorder->Record(time);
}
void TransformRecorder::Manager::StartPlay(bool forceMode) {
    for (const auto& recorder : _recorders) recorder->StartPlay(forceMode);
}
void TransformRecorder::Manager::Play(float time) {
    for (const auto& recorder : _recorders) recorder->Play(time);
}
void TransformRecorder::Manager::ClearHistory() {
    for (const auto& recorder : _recorders) recorder->Clear();
}
void TransformRecorder::Manager::Format() {
    _recorders.clear();
    // Both containers must be emptied together: a key left in _known would make AddRecorder refuse
    // that recorder from then on.
    _known.clear();
}

}  // namespace Olvarn
