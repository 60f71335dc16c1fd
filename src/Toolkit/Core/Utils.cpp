/*
 * Splits text into 2D arrays, walks integer grids and boxes, converts between cells and centred
 * positions, and moves transforms and boxes. The functions keep no state between calls; the one
 * shared value read here is the direction array of the header. Text is cut by Split twice, into
 * rows and then into columns. Floats that become cells go through detail::ToInt32, so NaN or an
 * oversized value throws instead of reaching an undefined cast.
 */
#include "src/Toolkit/Core/Utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Olvarn::Utils {
namespace {

// The pieces are views into `text`, so its characters must outlive them. There is always one piece
// more than separators found: "a,,b" gives "a", "" and "b", and empty text gives one empty piece.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    // An empty separator matches at `start` without moving it on, so the loop below would never
    // end.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

namespace detail {
// The comparison is made in double, which holds both 32-bit limits exactly; as a float the upper
// limit would round up to 2147483648 and let that value through.
std::int32_t ToInt32(double value, const char* where) {
    // NaN fails both comparisons.
    if (!(value >= std::numeric_limits<std::int32_t>::min() &&
          value <= std::numeric_limits<std::int32_t>::max())) {
        throw engine::InvalidArgumentError(
            engine::Str(where, ": ", value, " does not fit a 32-bit integer"));
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace detail

// All rows are split before the array is made, because its width is known only after the longest
// one. With "," and ";", "a,b;c" gives a 2 by 2 array whose cell (1,1) holds no string.
Array2D<std::optional<std::string>> Get2dMap(std::string_view text, std::string_view columnSeparete,
                                             std::string_view rowSeparete) {
    const std::vector<std::string_view> rows = Split(text, rowSeparete);
    std::vector<std::vector<std::string_view>> cells;
    cells.reserve(rows.size());
    std::size_t width = 0;
    for (const std::string_view row : rows) {
        cells.push_back(Split(row, columnSeparete));
        width = std::max(width, cells.back().size());
    }
    Array2D<std::optional<std::string>> map(static_cast<int>(width),
                                            static_cast<int>(cells.size()));
    for (std::size_t y = 0; y < cells.size(); ++y) {
        for (std::size_t x = 0; x < cells[y].size(); ++x) {
            map(static_cast<int>(x), static_cast<int>(y)) = std::string(cells[y][x]);
        }
    }
    return map;
}

std::unordered_set<engine::IVec2> CreateHashSet(engine::IVec2 size) {
    std::unordered_set<engine::IVec2> cells;
    Foreach(size, [&cells](engine::IVec2 cell) { cells.insert(cell); });
    return cells;
}

bool IsInBounds(engine::IVec2 size, engine::IVec2 point) noexcept {
    return point.x >= 0 && point.x < size.x && point.y >= 0 && point.y < size.y;
}

bool Include(engine::IVec3 size, engine::IVec3 target) noexcept {
    return target.x >= 0 && target.x < size.x && target.y >= 0 && target.y < size.y &&
           target.z >= 0 && target.z < size.z;
}

std::unordered_map<engine::IVec2, std::vector<engine::IVec2>> Get4DirectionFromPoint(
    engine::IVec2 size, engine::IVec2 point) {
    std::unordered_map<engine::IVec2, std::vector<engine::IVec2>> seen;
    for (const engine::IVec2 direction : Vector2Directions) {
        // A zero direction would never leave the grid.
        if (direction == engine::IVec2{0, 0}) continue;
        // Starts one step away, which keeps the point itself out. In a 3 by 3 grid, (0,0) sees
        // (0,1), (0,2) upwards and (1,0), (2,0) to the right; down and left stop at once and never
        // create a key.
        for (engine::IVec2 p = point + direction; IsInBounds(size, p); p += direction) {
            seen[direction].push_back(p);
        }
    }
    return seen;
}

void Foreach(const BoundsInt& box, const std::function<void(engine::IVec3)>& callback,
             bool includeMax) {
    if (!callback) return;
    const engine::IVec3 min = box.min();
    const engine::IVec3 max = box.max();
    const auto inside = [includeMax](int value, int limit) {
        return includeMax ? value <= limit : value < limit;
    };
    for (int x = min.x; inside(x, max.x); ++x) {
        for (int y = min.y; inside(y, max.y); ++y) {
            for (int z = min.z; inside(z, max.z); ++z) callback(engine::IVec3{x, y, z});
        }
    }
}

engine::Vec3 GetPositionOnGrid(engine::IVec3 gridSize, engine::IVec3 gridPosition,
                               engine::Vec3 unitPerGrid) noexcept {
    engine::Vec3 result;
    for (int a = 0; a < 3; ++a) {
        // Clamped so that a size of 0 gives no offset, as a size of 1 does.
        const float cellsBeyondFirst = static_cast<float>(std::max(gridSize[a] - 1, 0));
        result[a] = unitPerGrid[a] * static_cast<float>(gridPosition[a]) +
                    (unitPerGrid[a] * -0.5f) * cellsBeyondFirst;
    }
    return result;
}

engine::Vec2 GetPositionOnGrid(engine::IVec2 gridSize, engine::IVec2 gridPosition,
                               engine::Vec2 unitPerGrid) noexcept {
    // The zero z size and unit make z come out as 0, so dropping it loses nothing.
    const engine::Vec3 p = GetPositionOnGrid(
        engine::IVec3{gridSize, 0}, engine::IVec3{gridPosition, 0}, engine::Vec3{unitPerGrid, 0});
    return {p.x, p.y};
}

engine::IVec3 GetGridPosition(engine::IVec3 gridSize, engine::Vec3 unitPerGrid,
                              engine::Vec3 position) {
    engine::IVec3 cell;
    for (int a = 0; a < 3; ++a) {
        // Shifts by half the whole grid, so centres land mid-cell: with size 3 and unit 1,
        // position -1 becomes 0.5 and floors to cell 0. Floor, unlike a cast, sends -0.2 to -1 and
        // not into cell 0.
        const float shifted = position[a] + unitPerGrid[a] * static_cast<float>(gridSize[a]) * 0.5f;
        cell[a] = detail::ToInt32(std::floor(shifted / unitPerGrid[a]), "Utils::GetGridPosition");
    }
    return cell;
}

engine::IVec3 ToRound(engine::Vec3 p, engine::Vec3 unitPerGrid) {
    engine::IVec3 cell;
    for (int a = 0; a < 3; ++a) {
        // A unit of 0 gives infinity or NaN here, which ToInt32 turns into an exception.
        const float units = p[a] / unitPerGrid[a];
        // std::round rounds halves away from zero.
        cell[a] = detail::ToInt32(std::round(static_cast<double>(units)), "Utils::ToRound");
    }
    return cell;
}

engine::IVec3 ToRound(engine::Vec3 p) {
    return ToRound(p, engine::Vec3{1, 1, 1});
}

void ToX(engine::Transform& transform, float x) {
    // The inner call picks the vector overload, so the other two axes are written back as read.
    transform.SetPosition(ToX(transform.position(), x));
}
void ToY(engine::Transform& transform, float y) {
    transform.SetPosition(ToY(transform.position(), y));
}
void ToZ(engine::Transform& transform, float z) {
    transform.SetPosition(ToZ(transform.position(), z));
}
void ToLocalX(engine::Transform& transform, float x) {
    transform.SetLocalPosition(ToX(transform.localPosition(), x));
}
void ToLocalY(engine::Transform& transform, float y) {
    transform.SetLocalPosition(ToY(transform.localPosition(), y));
}
void ToLocalZ(engine::Transform& transform, float z) {
    transform.SetLocalPosition(ToZ(transform.localPosition(), z));
}

engine::Bounds GetBounds(const engine::Rect& rectangle) noexcept {
    const engine::Vec2 center = rectangle.center();
    // Bounds takes half sizes: a width of 4 becomes an x extent of 2.
    return {engine::Vec3{center, 0},
            engine::Vec3{rectangle.width * 0.5f, rectangle.height * 0.5f, 0}};
}

engine::Bounds Transform(const engine::Bounds& box, const engine::Transform& transform) {
    return {transform.TransformPoint(box.center), box.extents * transform.lossyScale()};
}

}  // namespace Olvarn::Utils
