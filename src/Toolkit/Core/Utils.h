#pragma once
// The toolkit's static helpers: grids, text maps, rounding to the grid, integer positions and
// axis-aligned boxes. Other themes of Utils live in their own headers of this namespace.
//
// Nothing here logs. Bad arguments surface as the engine's errors at the point of use: reading
// outside an array or list throws engine::IndexOutOfRangeError, a rounded value that does not fit
// a 32-bit integer (or NaN) throws engine::InvalidArgumentError.
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <glm/gtx/hash.hpp>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Errors.h"
#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "src/Toolkit/Core/Array2D.h"
#include "src/Toolkit/Core/BoundsInt.h"

namespace engine {}

namespace Olvarn::Utils {

// The four grid directions: up, right, down, left. Mutable, but nothing in the system writes it.
inline std::array<engine::IVec2, 4> Vector2Directions{engine::IVec2{0, 1}, engine::IVec2{1, 0},
                                                      engine::IVec2{0, -1}, engine::IVec2{-1, 0}};

// ---- Text maps and 2D arrays ----

// Splits `text` at every `rowSeparete`, each row at every `columnSeparete`; empty pieces stay and
// nothing is trimmed. The array is as wide as the longest row and as high as the number of rows;
// cells past the end of a shorter row hold no string. An empty separator splits nothing.
[[nodiscard]] Array2D<std::optional<std::string>> Get2dMap(std::string_view text,
                                                           std::string_view columnSeparete,
                                                           std::string_view rowSeparete);

// Every cell, rows outer and columns inner: (0,0), (1,0), ..., (0,1), ...
template <class T, class F>
requires std::invocable<F&, int, int, const T&>
void Foreach(const Array2D<T>& array, F&& callback) {
    for (int y = 0; y < array.height(); ++y) {
        for (int x = 0; x < array.width(); ++x) callback(x, y, array(x, y));
    }
}
template <class T, class F>
requires std::invocable<F&, engine::IVec2, const T&>
void Foreach(const Array2D<T>& array, F&& callback) {
    for (int y = 0; y < array.height(); ++y) {
        for (int x = 0; x < array.width(); ++x) callback(engine::IVec2{x, y}, array(x, y));
    }
}

// The values lazily, columns outer: [0,0], [0,1], ..., [1,0], ... The array must outlive the walk.
template <class T>
[[nodiscard]] auto GetEnumerable(const Array2D<T>& array) {
    const long long count = static_cast<long long>(array.width()) * array.height();
    return std::views::iota(0LL, count) | std::views::transform([&array](long long i) -> const T& {
               const long long height = array.height();
               return array(static_cast<int>(i / height), static_cast<int>(i % height));
           });
}

// (x, y, z) and value pairs lazily, x outer, then y, z inner. The array must outlive the walk.
template <class T>
[[nodiscard]] auto GetEnumerable(const Array3D<T>& array) {
    const engine::IVec3 size = array.size();
    const long long count = static_cast<long long>(size.x) * size.y * size.z;
    return std::views::iota(0LL, count) |
           std::views::transform([&array, size](long long i) -> std::pair<engine::IVec3, const T&> {
               const engine::IVec3 p{
                   static_cast<int>(i / (static_cast<long long>(size.y) * size.z)),
                   static_cast<int>(i / size.z % size.y), static_cast<int>(i % size.z)};
               return {p, array(p)};
           });
}

// The walks read the array in place, so a temporary one would be gone before the walk.
template <class T>
void GetEnumerable(const Array2D<T>&&) = delete;
template <class T>
void GetEnumerable(const Array3D<T>&&) = delete;

// True when 0 <= x < width and 0 <= y < height.
template <class T>
[[nodiscard]] bool IsInBounds(const Array2D<T>& array, int x, int y) noexcept {
    return x >= 0 && x < array.width() && y >= 0 && y < array.height();
}
template <class T>
[[nodiscard]] bool IsInBounds(const Array2D<T>& array, engine::IVec2 p) noexcept {
    return IsInBounds(array, p.x, p.y);
}

// ---- Grids that start at zero, given by their size ----

// x from 0 to size.x - 1 (outer), y from 0 to size.y - 1 (inner).
template <class F>
requires std::invocable<F&, int, int>
void Foreach(engine::IVec2 size, F&& callback) {
    for (int x = 0; x < size.x; ++x) {
        for (int y = 0; y < size.y; ++y) callback(x, y);
    }
}
template <class F>
requires std::invocable<F&, engine::IVec2>
void Foreach(engine::IVec2 size, F&& callback) {
    Foreach(size, [&callback](int x, int y) { callback(engine::IVec2{x, y}); });
}
// x outer, then y, z inner.
template <class F>
requires std::invocable<F&, int, int, int>
void Foreach(engine::IVec3 size, F&& callback) {
    for (int x = 0; x < size.x; ++x) {
        for (int y = 0; y < size.y; ++y) {
            for (int z = 0; z < size.z; ++z) callback(x, y, z);
        }
    }
}
template <class F>
requires std::invocable<F&, engine::IVec3>
void Foreach(engine::IVec3 size, F&& callback) {
    Foreach(size, [&callback](int x, int y, int z) { callback(engine::IVec3{x, y, z}); });
}

// Every cell (x, y) of the grid.
[[nodiscard]] std::unordered_set<engine::IVec2> CreateHashSet(engine::IVec2 size);
// True when 0 <= point < size on both axes.
[[nodiscard]] bool IsInBounds(engine::IVec2 size, engine::IVec2 point) noexcept;
// True when 0 <= target < size on all three axes.
[[nodiscard]] bool Include(engine::IVec3 size, engine::IVec3 target) noexcept;

// For each direction of Vector2Directions, the cells seen from `point` in that direction, nearest
// first, up to the grid's edge. A direction that leaves the grid at once has no entry; the point
// itself is never listed.
[[nodiscard]] std::unordered_map<engine::IVec2, std::vector<engine::IVec2>> Get4DirectionFromPoint(
    engine::IVec2 size, engine::IVec2 point);

// Cells of the box, x outer, then y, z inner, from the minimum to the maximum corner, the maximum
// itself included only with `includeMax`. An empty callback is skipped.
void Foreach(const BoundsInt& box, const std::function<void(engine::IVec3)>& callback,
             bool includeMax);
// The same cells lazily, in the same order.
[[nodiscard]] inline auto GetV3Ints(const BoundsInt& box, bool includeMax) {
    const engine::IVec3 min = box.min();
    const int extra = includeMax ? 1 : 0;
    const long long nx = std::max(0, box.size.x + extra);
    const long long ny = std::max(0, box.size.y + extra);
    const long long nz = std::max(0, box.size.z + extra);
    return std::views::iota(0LL, nx * ny * nz) | std::views::transform([min, ny, nz](long long i) {
               return min + engine::IVec3{static_cast<int>(i / (ny * nz)),
                                          static_cast<int>(i / nz % ny), static_cast<int>(i % nz)};
           });
}

// Cells that touch the given cells and are not among them: edge neighbours, plus the corner
// ones with `diagonalCorner`.
template <std::ranges::input_range R>
requires std::convertible_to<std::ranges::range_reference_t<R>, engine::IVec2>
[[nodiscard]] std::unordered_set<engine::IVec2> GetBorder(R&& points, bool diagonalCorner) {
    std::unordered_set<engine::IVec2> given;
    std::vector<engine::IVec2> order;
    for (const engine::IVec2 p : points) {
        given.insert(p);
        order.push_back(p);
    }
    std::unordered_set<engine::IVec2> border;
    for (const engine::IVec2 p : order) {
        for (int i = -1; i <= 1; ++i) {
            for (int j = -1; j <= 1; ++j) {
                if (i == 0 && j == 0) continue;
                if (!diagonalCorner && i != 0 && j != 0) continue;
                const engine::IVec2 neighbour{p.x + i, p.y + j};
                if (!given.contains(neighbour)) border.insert(neighbour);
            }
        }
    }
    return border;
}

// ---- Grid positions and rounding ----

// Centre of the cell at `gridPosition` in a grid of `gridSize` cells centred on the origin: per
// axis unit * position - unit / 2 * max(size - 1, 0). A grid of 3 cells of unit 1 has its cells at
// -1, 0 and 1.
[[nodiscard]] engine::Vec3 GetPositionOnGrid(engine::IVec3 gridSize, engine::IVec3 gridPosition,
                                             engine::Vec3 unitPerGrid) noexcept;
[[nodiscard]] engine::Vec2 GetPositionOnGrid(engine::IVec2 gridSize, engine::IVec2 gridPosition,
                                             engine::Vec2 unitPerGrid) noexcept;
// The cell holding `position` in the same grid: per axis floor((position + unit * size / 2) /
// unit). Positions outside the grid give cells below 0 or at or above the size.
[[nodiscard]] engine::IVec3 GetGridPosition(engine::IVec3 gridSize, engine::Vec3 unitPerGrid,
                                            engine::Vec3 position);
// p divided by the unit per axis and rounded to the nearest integer, halves away from zero
// (2.5 -> 3, -2.5 -> -3).
[[nodiscard]] engine::IVec3 ToRound(engine::Vec3 p, engine::Vec3 unitPerGrid);
[[nodiscard]] engine::IVec3 ToRound(engine::Vec3 p);

// ---- Vector and transform shortcuts ----

[[nodiscard]] constexpr engine::Vec3 ToX(engine::Vec3 v, float x) noexcept {
    return {x, v.y, v.z};
}
[[nodiscard]] constexpr engine::Vec3 ToY(engine::Vec3 v, float y) noexcept {
    return {v.x, y, v.z};
}
[[nodiscard]] constexpr engine::Vec3 ToZ(engine::Vec3 v, float z) noexcept {
    return {v.x, v.y, z};
}
// Replace one component of the transform's world position.
void ToX(engine::Transform& transform, float x);
void ToY(engine::Transform& transform, float y);
void ToZ(engine::Transform& transform, float z);
// Replace one component of the transform's local position.
void ToLocalX(engine::Transform& transform, float x);
void ToLocalY(engine::Transform& transform, float y);
void ToLocalZ(engine::Transform& transform, float z);
[[nodiscard]] constexpr engine::IVec3 ToV3Int(engine::IVec2 v) noexcept {
    return {v.x, v.y, 0};
}
[[nodiscard]] constexpr engine::IVec3 ToV3IntXZ(engine::IVec2 v) noexcept {
    return {v.x, 0, v.y};
}
[[nodiscard]] constexpr engine::IVec2 XZtoV2Int(engine::IVec3 v) noexcept {
    return {v.x, v.z};
}
[[nodiscard]] constexpr engine::Vec3 ToV3XZ(engine::Vec2 v) noexcept {
    return {v.x, 0, v.y};
}
[[nodiscard]] constexpr engine::Vec2 XZtoV2(engine::Vec3 v) noexcept {
    return {v.x, v.z};
}
// (x, 0, y): y moves to z and z is dropped.
[[nodiscard]] constexpr engine::Vec3 ToXZ(engine::Vec3 v) noexcept {
    return {v.x, 0, v.y};
}

// ---- Boxes ----

namespace detail {
// The value as a 32-bit integer; InvalidArgumentError naming `where` when it does not fit (or is
// NaN).
[[nodiscard]] std::int32_t ToInt32(double value, const char* where);

// Merges min/max corners the way every GetBounds form does, starting from the largest finite
// float, so an empty sequence gives a box with infinite negative size.
class BoundsMerger {
public:
    void Add(engine::Vec3 min, engine::Vec3 max) noexcept {
        _min = glm::min(_min, min);
        _max = glm::max(_max, max);
    }
    [[nodiscard]] engine::Bounds Result() const noexcept {
        const engine::Vec3 size = _max - _min;
        return {_min + size * 0.5f, size * 0.5f};
    }

private:
    engine::Vec3 _min{3.4028235e38f};
    engine::Vec3 _max{-3.4028235e38f};
};
}  // namespace detail

// The smallest box holding every point.
template <std::ranges::input_range R>
requires std::same_as<std::ranges::range_value_t<R>, engine::Vec3>
[[nodiscard]] engine::Bounds GetBounds(R&& points) {
    detail::BoundsMerger merger;
    for (const engine::Vec3 p : points) merger.Add(p, p);
    return merger.Result();
}
// The smallest box holding the corners of every rectangle, taken as (x, y, 0).
template <std::ranges::input_range R>
requires std::same_as<std::ranges::range_value_t<R>, engine::Rect>
[[nodiscard]] engine::Bounds GetBounds(R&& rectangles) {
    detail::BoundsMerger merger;
    for (const engine::Rect& r : rectangles) {
        const engine::Vec3 min{r.min(), 0};
        const engine::Vec3 max{r.max(), 0};
        merger.Add(min, min);
        merger.Add(max, max);
    }
    return merger.Result();
}
// The smallest box holding every box.
template <std::ranges::input_range R>
requires std::same_as<std::ranges::range_value_t<R>, engine::Bounds>
[[nodiscard]] engine::Bounds GetBounds(R&& boxes) {
    detail::BoundsMerger merger;
    for (const engine::Bounds& b : boxes) merger.Add(b.min(), b.max());
    return merger.Result();
}
// Centre (centre x, centre y, 0), size (width, height, 0).
[[nodiscard]] engine::Bounds GetBounds(const engine::Rect& rectangle) noexcept;

// The box carried into the transform's space: the centre mapped as a point (position, rotation,
// scale), the size multiplied per axis by the world scale. Rotation does not turn the size.
[[nodiscard]] engine::Bounds Transform(const engine::Bounds& box,
                                       const engine::Transform& transform);

// ---- Lists ----

// The element at index mod length, the remainder taking the index's sign; with an empty list
// the index is used unchanged. An empty list or a negative index throws IndexOutOfRangeError.
template <class List>
[[nodiscard]] decltype(auto) GetByValidIndex(List& list, int index) {
    const auto n = static_cast<long long>(std::size(list));
    const long long wrapped = n == 0 ? index : index % n;
    engine::CheckIndex(wrapped, n, "Utils::GetByValidIndex");
    return list[static_cast<std::size_t>(wrapped)];
}

}  // namespace Olvarn::Utils
