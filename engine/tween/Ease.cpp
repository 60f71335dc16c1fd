/*
 * Computes easing curves from a small set of formulas. EaseValue first settles progress at or
 * beyond either end, then picks a curve for what lies strictly between. Most families are written
 * once, as the in curve; the out curve is the same one turned round, 1 - in(1 - t), and InOut
 * joins two half-size copies. Bounce is the exception, being written as its out curve. Nothing
 * here keeps state.
 */
#include "engine/tween/Ease.h"

#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // overshoot of the back curves (about 10 %)
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of the same steepness that meet at height 1. As n is d squared, the first reaches
// 1 at t = 1/d. The second is centred on 1.5/d with its low point at 0.75, and at 2/d it is back
// at 0.25 + 0.75 = 1; the later ones rise from 0.9375 and 0.984375 in the same way.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In-out form of any in curve: the in curve over the first half, mirrored over the second.
template <class In>
float InOut(float t, In in) {
    // With a square as the in curve, 0.25 gives 0.5 * 0.5 / 2 = 0.125 and 0.75 gives 1 - 0.125 =
    // 0.875. At 0.5 the second form gives 1 - 1/2, so the halves join.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

float Power(float t, int n) {
    float r = 1;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

float InPower(float t, int n) {
    return Power(t, n);
}
float OutPower(float t, int n) {
    return 1 - Power(1 - t, n);
}
// At 0 this is 2^-10, about 0.001, and not 0; EaseValue answers the ends itself, so the curve
// still starts at exactly 0.
float InExpo(float t) {
    return std::exp2(10 * t - 10);
}
float OutExpo(float t) {
    return 1 - std::exp2(-10 * t);
}
float InCirc(float t) {
    return 1 - std::sqrt(1 - t * t);
}
float InBack(float t) {
    return (kBack + 1) * t * t * t - kBack * t * t;
}
// InOut halves its curve, so the larger constant makes this one dip to about -0.2, which leaves
// the usual 10 % after halving.
float InBackInOut(float t) {
    return (kBackInOut + 1) * t * t * t - kBackInOut * t * t;
}
// The phase offset makes the sine -1 at t = 1: (10 - 10.75) * 2 pi / 3 is -pi / 2, so the curve
// ends at 1. The in-out variant has a longer period and its own offset for the same result.
float InElastic(float t) {
    return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / 3));
}
float InElasticInOut(float t) {
    return -std::exp2(10 * t - 10) * std::sin((10 * t - 11.125f) * (2 * kPi / 4.5f));
}

}  // namespace

float EaseValue(Ease ease, float t) noexcept {
    // Written as a negated comparison because NaN fails every comparison and so lands here.
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(kPi * t)) / 2;
        case Ease::InQuad:
            return InPower(t, 2);
        case Ease::OutQuad:
            return OutPower(t, 2);
        case Ease::InOutQuad:
            return InOut(t, [](float x) { return InPower(x, 2); });
        case Ease::InCubic:
            return InPower(t, 3);
        case Ease::OutCubic:
            return OutPower(t, 3);
        case Ease::InOutCubic:
            return InOut(t, [](float x) { return InPower(x, 3); });
        case Ease::InQuart:
            return InPower(t, 4);
        case Ease::OutQuart:
            return OutPower(t, 4);
        case Ease::InOutQuart:
            return InOut(t, [](float x) { return InPower(x, 4); });
        case Ease::InQuint:
            return InPower(t, 5);
        case Ease::OutQuint:
            return OutPower(t, 5);
        case Ease::InOutQuint:
            return InOut(t, [](float x) { return InPower(x, 5); });
        case Ease::InExpo:
            return InExpo(t);
        case Ease::OutExpo:
            return OutExpo(t);
        case Ease::InOutExpo:
            return InOut(t, InExpo);
        case Ease::InCirc:
            return InCirc(t);
        case Ease::OutCirc:
            return 1 - InCirc(1 - t);
        case Ease::InOutCirc:
            return InOut(t, InCirc);
        case Ease::InBack:
            return InBack(t);
        case Ease::OutBack:
            return 1 - InBack(1 - t);
        case Ease::InOutBack:
            return InOut(t, InBackInOut);
        case Ease::InElastic:
            return InElastic(t);
        case Ease::OutElastic:
            return 1 - InElastic(1 - t);
        case Ease::InOutElastic:
            return InOut(t, InElasticInOut);
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return InOut(t, [](float x) { return 1 - OutBounce(1 - x); });
        // Count and values outside the enumeration leave the switch and get linear progress.
        case Ease::Count:
            break;
    }
    return t;
}

const char* EaseName(Ease ease) noexcept {
    static constexpr const char* kNames[] = {
        "Linear",      "InSine",    "OutSine",    "InOutSine",    "InQuad",   "OutQuad",
        "InOutQuad",   "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",  "OutQuart",
        "InOutQuart",  "InQuint",   "OutQuint",   "InOutQuint",   "InExpo",   "OutExpo",
        "InOutExpo",   "InCirc",    "OutCirc",    "InOutCirc",    "InBack",   "OutBack",
        "InOutBack",   "InElastic", "OutElastic", "InOutElastic", "InBounce", "OutBounce",
        "InOutBounce",
    };
    // This checks the number of names only; their order must be kept the same as the enumeration's
    // by hand.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<int>(Ease::Count));
    const auto index = static_cast<int>(ease);
    return index < static_cast<int>(Ease::Count) ? kNames[index] : "?";
}

}  // namespace engine
