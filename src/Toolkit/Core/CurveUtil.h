#pragma once
// Uniform B-spline curves through control points, of degree 1 (straight pieces) or 2 (smooth).
// Control point k has its knot at t = k; an open curve repeats its end points, a cyclic one wraps.
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace Olvarn::CurveUtil {

// n * div + 1 curve points for n control points: t runs from 0 (cyclic) or -0.5 (open) in steps
// of 1 / div. InvalidArgumentError for a div below 1, IndexOutOfRangeError without control points.
[[nodiscard]] std::vector<engine::Vec3> GenerateBSpline(std::span<const engine::Vec3> points,
                                                        int div, int degree, bool cyclic);
// The curve point at parameter t: the weighted sum of the degree + 1 control points around t.
// IndexOutOfRangeError without control points, InvalidArgumentError for a NaN or huge t.
[[nodiscard]] engine::Vec3 EvaluateSpline(std::span<const engine::Vec3> points, float t, int degree,
                                          bool cyclic);
// The weight at t of the control point whose knot is at basisT, for degree 1 or 2; 0 for any
// other degree.
[[nodiscard]] float CalculateBasisWeight(float basisT, float t, int degree) noexcept;
// 1 - |u| for -1 <= u < 1 (u = t - basisT), else 0.
[[nodiscard]] float CalculateBasisWeight1(float basisT, float t) noexcept;
// The quadratic bell: 0.5 (u + 1.5)^2, 0.75 - u^2, 0.5 (1.5 - u)^2 over [-1.5, 1.5), else 0.
[[nodiscard]] float CalculateBasisWeight2(float basisT, float t) noexcept;

}  // namespace Olvarn::CurveUtil
