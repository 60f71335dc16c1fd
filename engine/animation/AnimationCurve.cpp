/*
 * Holds keyframes in time order and evaluates a cubic Hermite curve between neighbouring keys. The
 * constructor and VisitFields sort the whole list, while AddKey and MoveKey insert at the right
 * place, so Evaluate can use a binary search. Tangents are slopes, value per unit of time, and
 * stay as stored when a neighbouring key is added, moved or removed.
 */
#include "engine/animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"

namespace engine {

namespace {
bool ByTime(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

float Slope(const Keyframe& a, const Keyframe& b) {
    const float dt = b.time - a.time;
    return dt > 0 ? (b.value - a.value) / dt : 0.f;
}
}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys)) {
    Sort();
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero below, so the curve becomes a single key holding v1.
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v1, 0, 0}});
    const float slope = (v1 - v0) / (t1 - t0);
    // Tangents equal to the chord's slope reduce the cubic to a straight line: from (0, 0) to (2,
    // 4) the slope is 2, and time 1 gives 2.
    return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v1, 0, 0}});
    return AnimationCurve({Keyframe{t0, v0, 0, 0}, Keyframe{t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return Linear(t0, value, t1, value);
}

void AnimationCurve::Sort() {
    // Stable, so keys sharing a time keep their listed order, which decides the values on either
    // side of the jump.
    std::stable_sort(_keys.begin(), _keys.end(), ByTime);
}

float AnimationCurve::Evaluate(float time) const noexcept {
    if (_keys.empty()) return 0;
    // Written so that NaN lands here too.
    if (!(time > _keys.front().time)) return _keys.front().value;
    // Past this line `time` lies strictly between the first and last keys, so the search below
    // always has a key on both sides.
    if (time >= _keys.back().time) return _keys.back().value;
    // First key strictly after `time`; the segment is [it - 1, it].
    auto it = std::upper_bound(_keys.begin(), _keys.end(), time,
                               [](float t, const Keyframe& key) { return t < key.time; });
    const Keyframe& a = *(it - 1);
    const Keyframe& b = *it;
    const float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    // An infinite tangent on either side makes the segment a step that holds the left value until
    // the next key.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    // `s` runs from 0 to 1 across the segment, so tangents are scaled by `dt` below. With flat
    // keys (0, 0) and (2, 10), time 0.5 gives s = 0.25, h01 = 0.15625 and a result of 1.5625.
    const float s = (time - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

int AnimationCurve::AddKey(Keyframe key) {
    auto it = std::lower_bound(_keys.begin(), _keys.end(), key, ByTime);
    // A key at exactly the same time is refused and the curve is left unchanged.
    if (it != _keys.end() && it->time == key.time) return -1;
    const auto inserted = _keys.insert(it, key);
    return static_cast<int>(inserted - _keys.begin());
}

int AnimationCurve::AddKey(float time, float value) {
    const int index = AddKey(Keyframe{time, value, 0, 0});
    if (index >= 0) SmoothTangents(index);
    return index;
}

void AnimationCurve::RemoveKey(int index) {
    CheckIndex(index, length(), "AnimationCurve::RemoveKey");
    _keys.erase(_keys.begin() + index);
}

int AnimationCurve::MoveKey(int index, Keyframe key) {
    CheckIndex(index, length(), "AnimationCurve::MoveKey");
    _keys.erase(_keys.begin() + index);
    // Unlike AddKey, a time already in use is accepted, and the moved key goes after those sharing
    // it. The returned index can differ from the one passed in.
    auto it = std::upper_bound(_keys.begin(), _keys.end(), key, ByTime);
    const auto inserted = _keys.insert(it, key);
    return static_cast<int>(inserted - _keys.begin());
}

void AnimationCurve::SmoothTangents(int index, float weight) {
    CheckIndex(index, length(), "AnimationCurve::SmoothTangents");
    const std::size_t i = static_cast<std::size_t>(index);
    float slope = 0;
    if (_keys.size() > 1) {
        // An end key stands in for its missing neighbour, which gives a one-sided slope. For keys
        // (0, 0), (1, 1), (3, 4) the middle slope is 4/3.
        const Keyframe& before = _keys[i == 0 ? 0 : i - 1];
        const Keyframe& after = _keys[i + 1 == _keys.size() ? i : i + 1];
        slope = Slope(before, after);
    }
    // Weight 0 keeps the full slope and 1 flattens the key.
    slope *= 1 - std::clamp(weight, 0.f, 1.f);
    _keys[i].inTangent = slope;
    _keys[i].outTangent = slope;
}

void AnimationCurve::SetLinearTangents() {
    for (std::size_t i = 0; i < _keys.size(); ++i) {
        if (i > 0) _keys[i].inTangent = Slope(_keys[i - 1], _keys[i]);
        if (i + 1 < _keys.size()) _keys[i].outTangent = Slope(_keys[i], _keys[i + 1]);
    }
    // Runs after the loop because each end key's outer tangent copies the inner one computed
    // there.
    if (!_keys.empty()) {
        _keys.front().inTangent = _keys.front().outTangent;
        _keys.back().outTangent = _keys.back().inTangent;
    }
}

const Keyframe& AnimationCurve::operator[](int index) const {
    CheckIndex(index, length(), "AnimationCurve[]");
    return _keys[static_cast<std::size_t>(index)];
}

float AnimationCurve::startTime() const noexcept {
    return _keys.empty() ? 0 : _keys.front().time;
}
float AnimationCurve::endTime() const noexcept {
    return _keys.empty() ? 0 : _keys.back().time;
}

void AnimationCurve::VisitFields(FieldVisitor& v) {
    v("keys", _keys);
    // Data files may list keys in any order; evaluation needs them sorted.
    Sort();
}

}  // namespace engine
