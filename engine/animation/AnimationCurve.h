#pragma once
// A curve of keyed float values for designers' settings and animation clips: cubic Hermite
// segments between keys, clamped to the first and last key's value outside the keyed range.
#include <span>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {

// One key. Tangents are slopes (value units per second of curve time); an infinite tangent on
// either side of a segment makes that segment hold the left key's value (a step).
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;

    void VisitFields(FieldVisitor& v) {
        v("time", time);
        v("value", value);
        v("inTangent", inTangent);
        v("outTangent", outTangent);
    }
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; they are sorted by time (keys at equal times keep their order).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1); t0 == t1 gives one key.
    [[nodiscard]] static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat tangents at both ends: eases out of v0 and into v1.
    [[nodiscard]] static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    [[nodiscard]] static AnimationCurve Constant(float t0, float t1, float value);

    // Value at `time` (seconds of curve time). No keys: 0; before the first key (or at NaN) its
    // value, after the last key its value. Allocation-free, O(log keys).
    [[nodiscard]] float Evaluate(float time) const noexcept;

    // Inserts a key in time order and returns its index; -1 (nothing added) when a key already
    // sits at exactly that time.
    int AddKey(Keyframe key);
    // Adds a key with smooth tangents (see SmoothTangents); -1 when the time is taken.
    int AddKey(float time, float value);
    void RemoveKey(int index);  // IndexOutOfRangeError
    // Replaces key `index` and re-sorts; returns its new index. IndexOutOfRangeError.
    int MoveKey(int index, Keyframe key);

    // Key `index` gets one tangent on both sides: the slope between its neighbours, flattened by
    // `weight` in [0, 1] (0: the neighbours' slope, 1: flat). End keys take the slope of their
    // only segment. IndexOutOfRangeError.
    void SmoothTangents(int index, float weight = 0);
    // Every key's tangents point straight at its neighbours: the curve becomes piecewise linear.
    void SetLinearTangents();

    [[nodiscard]] std::span<const Keyframe> keys() const noexcept { return _keys; }
    [[nodiscard]] int length() const noexcept { return static_cast<int>(_keys.size()); }
    [[nodiscard]] const Keyframe& operator[](int index) const;  // IndexOutOfRangeError
    // Time of the first and last key (0 without keys).
    [[nodiscard]] float startTime() const noexcept;
    [[nodiscard]] float endTime() const noexcept;

    void VisitFields(FieldVisitor& v);

private:
    void Sort();
    std::vector<Keyframe> _keys;
};

}  // namespace engine
