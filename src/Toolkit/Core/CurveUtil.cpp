/*
 * Evaluates uniform B-splines of degree 1 or 2 over a list of control points. EvaluateSpline sums
 * the points near t, each weighted by its distance from t, and GenerateBSpline samples that at
 * even steps of 1 / div. Past the ends, an open curve repeats the end point and a cyclic one wraps
 * round the list.
 */
#include "src/Toolkit/Core/CurveUtil.h"

#include <cmath>
#include <string>

#include "engine/core/Errors.h"

namespace Olvarn::CurveUtil {

float CalculateBasisWeight1(float basisT, float t) noexcept {
    const float u = t - basisT;
    return u >= -1.f && u < 1.f ? 1.f - std::fabs(u) : 0.f;
}

// Three parabola pieces that meet at 0.5 for u = -0.5 and u = 0.5. At t = 2, points 1, 2 and 3
// weigh 0.125, 0.75 and 0.125, which add up to 1.
float CalculateBasisWeight2(float basisT, float t) noexcept {
    const float u = t - basisT;
    if (static_cast<double>(u) >= -1.5 && u < -0.5f) return 0.5f * (u + 1.5f) * (u + 1.5f);
    if (u >= -0.5f && u < 0.5f) return 0.75f - u * u;
    if (u >= 0.5f && u < 1.5f) return 0.5f * (1.5f - u) * (1.5f - u);
    return 0.f;
}

float CalculateBasisWeight(float basisT, float t, int degree) noexcept {
    switch (degree) {
        case 1:
            return CalculateBasisWeight1(basisT, t);
        case 2:
            return CalculateBasisWeight2(basisT, t);
        // Any other degree gives every point a weight of 0 instead of failing.
        default:
            return 0.f;
    }
}

engine::Vec3 EvaluateSpline(std::span<const engine::Vec3> points, float t, int degree,
                            bool cyclic) {
    const long long n = static_cast<long long>(points.size());
    engine::CheckIndex(0, n, "CurveUtil::EvaluateSpline");
    // Also refuses NaN; far beyond any knot the knot index would not fit an integer.
    if (!(std::fabs(t) <= 1e15f)) {
        throw engine::InvalidArgumentError("CurveUtil::EvaluateSpline: t " + std::to_string(t) +
                                           " is no curve parameter");
    }
    // The first of the degree + 1 points whose weight can reach t. For degree 2 and t = 2, ceil(2
    // - 1.5) = 1, so points 1, 2 and 3 are summed.
    const auto first = static_cast<long long>(std::ceil(t - static_cast<float>(degree + 1) * 0.5f));
    engine::Vec3 sum{0, 0, 0};
    for (int j = 0; j <= degree; ++j) {
        const long long k = first + j;
        const float weight = CalculateBasisWeight(static_cast<float>(k), t, degree);
        long long index = k;
        if (k < 0) {
            // With 5 points, a cyclic -1 becomes 4 and 5 becomes 0. Only one turn is added on this
            // side, so a k below -n stays negative and meets the index check below.
            index = cyclic ? k + n : 0;
        } else if (k >= n) {
            index = cyclic ? k % n : n - 1;
        }
        engine::CheckIndex(index, n, "CurveUtil::EvaluateSpline");
        sum += weight * points[static_cast<std::size_t>(index)];
    }
    return sum;
}

std::vector<engine::Vec3> GenerateBSpline(std::span<const engine::Vec3> points, int div, int degree,
                                          bool cyclic) {
    if (div < 1) {
        throw engine::InvalidArgumentError("CurveUtil::GenerateBSpline: div " +
                                           std::to_string(div) + " is below 1");
    }
    engine::CheckIndex(0, static_cast<long long>(points.size()), "CurveUtil::GenerateBSpline");
    // An open curve starts half a step early, where point 0 and its repeat share the whole weight,
    // so it begins exactly on that point. Three points with div 4 give 13 samples, from -0.5 to
    // 2.5; a cyclic curve runs from 0 to 3 and closes on its start.
    const float origin = cyclic ? 0.f : -0.5f;
    const std::size_t count = points.size() * static_cast<std::size_t>(div) + 1;
    std::vector<engine::Vec3> curve;
    curve.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        curve.push_back(EvaluateSpline(
            points, origin + static_cast<float>(i) / static_cast<float>(div), degree, cyclic));
    }
    return curve;
}

}  // namespace Olvarn::CurveUtil
