/*
 * Checks the grid, rounding, box, vector and list helpers of Utils against results worked out by
 * hand. The walk tests number or record cells, so a changed loop order shows up as a changed
 * sequence. Where two helpers cover the same ground, one is checked against the other, as with the
 * lazy and the callback box walk or a cell centre and its inverse. Merged boxes and moved
 * transforms are compared through ExpectVecNear, integer results exactly. The tests share no
 * state, and those that need transforms build their own World.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <list>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "src/Toolkit/Core/Utils.h"

namespace {

using engine::Bounds;
using engine::IVec2;
using engine::IVec3;
using engine::Vec2;
using engine::Vec3;
using Olvarn::Array2D;
using Olvarn::BoundsInt;
namespace Utils = Olvarn::Utils;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The tolerance is absolute, so it suits values of small magnitude like those used here.
void ExpectVecNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// ---- Text maps ----

TEST(Get2dMap, ShorterRowsLeaveCellsWithoutAString) {
    // x is the column and y the row, with row 0 first in the text. The second row has two cells,
    // so (2, 1) lies inside the map but holds no value, which is not the same as an empty string.
    const auto map = Utils::Get2dMap("1,0,1\n1,1", ",", "\n");
    ASSERT_EQ(map.width(), 3);
    ASSERT_EQ(map.height(), 2);
    EXPECT_EQ(map(0, 0), "1");
    EXPECT_EQ(map(1, 0), "0");
    EXPECT_EQ(map(2, 0), "1");
    EXPECT_EQ(map(0, 1), "1");
    EXPECT_EQ(map(1, 1), "1");
    EXPECT_FALSE(map(2, 1).has_value());
}

TEST(Get2dMap, TrailingRowSeparatorGivesAnEmptyLastRow) {
    // The text after the last separator still counts as a row. That row is empty and splits into
    // one empty cell, so (0, 1) holds "" while (1, 1) has no value.
    const auto map = Utils::Get2dMap("1,1\n", ",", "\n");
    ASSERT_EQ(map.width(), 2);
    ASSERT_EQ(map.height(), 2);
    EXPECT_EQ(map(0, 1), "");
    EXPECT_FALSE(map(1, 1).has_value());
}

TEST(Get2dMap, EmptyTextIsOneEmptyCell) {
    // Splitting an empty text yields one empty piece, so the map is 1 by 1 and its size cannot be
    // used to detect missing text.
    const auto map = Utils::Get2dMap("", ",", "\n");
    ASSERT_EQ(map.width(), 1);
    ASSERT_EQ(map.height(), 1);
    EXPECT_EQ(map(0, 0), "");
}

TEST(Get2dMap, KeepsEmptyCellsCarriageReturnsAndMultiCharacterSeparators) {
    // Only the given separator is removed. Rows ending in "\r\n" but split at "\n" keep the "\r"
    // in their last cell, so comparing that cell with "0" would fail.
    const auto crlf = Utils::Get2dMap("1,,0\r\n1", ",", "\n");
    EXPECT_EQ(crlf(1, 0), "");
    EXPECT_EQ(crlf(2, 0), "0\r");
    const auto wide = Utils::Get2dMap("a::b||c", "::", "||");
    ASSERT_EQ(wide.width(), 2);
    ASSERT_EQ(wide.height(), 2);
    EXPECT_EQ(wide(1, 0), "b");
    EXPECT_EQ(wide(0, 1), "c");
}

TEST(Get2dMap, OutsideTheArrayThrows) {
    const auto map = Utils::Get2dMap("1,1", ",", "\n");
    // x = 2 is one past the width of 2. Leaving the array throws, whereas an unset cell inside it
    // reads as an empty optional.
    EXPECT_THROW((void)map(2, 0), engine::IndexOutOfRangeError);
    EXPECT_THROW((void)map(0, -1), engine::IndexOutOfRangeError);
}

// ---- Walk orders ----

Array2D<int> NumberedArray(int width, int height) {
    Array2D<int> array(width, height);
    for (int x = 0; x < width; ++x) {
        // The value spells out its cell, so (2, 1) holds 21 and a list of values reveals the walk
        // order. This stays unambiguous for heights up to 10.
        for (int y = 0; y < height; ++y) array(x, y) = 10 * x + y;
    }
    return array;
}

TEST(WalkOrder, ArrayForeachWalksRowsOuterInBothForms) {
    const Array2D<int> array = NumberedArray(3, 2);
    std::vector<int> values;
    std::vector<IVec2> cells;
    // Here y is the outer loop: y = 0 gives 0, 10, 20 and then y = 1 gives 1, 11, 21.
    Utils::Foreach(array, [&](int x, int y, int value) {
        cells.push_back({x, y});
        values.push_back(value);
    });
    EXPECT_THAT(values, ElementsAre(0, 10, 20, 1, 11, 21));
    EXPECT_THAT(cells, ElementsAre(IVec2{0, 0}, IVec2{1, 0}, IVec2{2, 0}, IVec2{0, 1}, IVec2{1, 1},
                                   IVec2{2, 1}));
    std::vector<IVec2> points;
    // The vector form must visit the same cells in the same order, and array(p) confirms that the
    // point and the value belong together.
    Utils::Foreach(array, [&](IVec2 p, int value) {
        EXPECT_EQ(value, array(p));
        points.push_back(p);
    });
    EXPECT_EQ(points, cells);
}

TEST(WalkOrder, ArrayEnumerableWalksColumnsOuter) {
    const Array2D<int> array = NumberedArray(3, 2);
    std::vector<int> values;
    // The enumerable keeps x fixed while y runs, the reverse of Foreach on the same array.
    // Replacing one with the other changes the order a caller sees.
    for (int value : Utils::GetEnumerable(array)) values.push_back(value);
    EXPECT_THAT(values, ElementsAre(0, 1, 10, 11, 20, 21));
    const Array2D<int> noRows(4, 0);
    EXPECT_TRUE(std::ranges::empty(Utils::GetEnumerable(noRows)));
}

TEST(WalkOrder, Array3DEnumerablePairsCellsAndValuesXOuter) {
    Olvarn::Array3D<int> array(2, 2, 2);
    // The digits of the value are x, y and z, so (1, 0, 1) holds 101 and a value paired with the
    // wrong cell is noticed.
    Utils::Foreach(IVec3{2, 2, 2}, [&](IVec3 p) { array(p) = 100 * p.x + 10 * p.y + p.z; });
    std::vector<IVec3> cells;
    for (const auto& [cell, value] : Utils::GetEnumerable(array)) {
        EXPECT_EQ(value, 100 * cell.x + 10 * cell.y + cell.z);
        cells.push_back(cell);
    }
    EXPECT_THAT(cells, ElementsAre(IVec3{0, 0, 0}, IVec3{0, 0, 1}, IVec3{0, 1, 0}, IVec3{0, 1, 1},
                                   IVec3{1, 0, 0}, IVec3{1, 0, 1}, IVec3{1, 1, 0}, IVec3{1, 1, 1}));
}

TEST(WalkOrder, SizeForeachWalksXOuterInEveryForm) {
    std::vector<IVec2> byInts;
    std::vector<IVec2> byVector;
    // For a bare size x is the outer loop, unlike Foreach over an Array2D.
    Utils::Foreach(IVec2{2, 3}, [&](int x, int y) { byInts.push_back({x, y}); });
    Utils::Foreach(IVec2{2, 3}, [&](IVec2 p) { byVector.push_back(p); });
    EXPECT_THAT(byInts, ElementsAre(IVec2{0, 0}, IVec2{0, 1}, IVec2{0, 2}, IVec2{1, 0}, IVec2{1, 1},
                                    IVec2{1, 2}));
    EXPECT_EQ(byVector, byInts);

    std::vector<IVec3> three;
    Utils::Foreach(IVec3{2, 1, 2}, [&](int x, int y, int z) { three.push_back({x, y, z}); });
    EXPECT_THAT(three, ElementsAre(IVec3{0, 0, 0}, IVec3{0, 0, 1}, IVec3{1, 0, 0}, IVec3{1, 0, 1}));
}

TEST(WalkOrder, BoxWalkIncludesTheMaximumOnlyWhenAsked) {
    // Without the maximum each axis runs from 0 to 1, giving 2 * 2 * 2 = 8 cells. With it each
    // axis runs from 0 to 2, giving 27.
    const BoundsInt box{{0, 0, 0}, {2, 2, 2}};
    for (const bool includeMax : {false, true}) {
        std::vector<IVec3> walked;
        Utils::Foreach(
            box, [&](IVec3 p) { walked.push_back(p); }, includeMax);
        std::vector<IVec3> lazy;
        for (IVec3 p : Utils::GetV3Ints(box, includeMax)) lazy.push_back(p);
        // This is an ASSERT because walked[1] and walked.back() below would be invalid on a vector
        // that is too short.
        ASSERT_EQ(walked.size(), includeMax ? 27u : 8u);
        EXPECT_EQ(lazy, walked);
        // x outermost, z innermost.
        EXPECT_EQ(walked[1], (IVec3{0, 0, 1}));
        EXPECT_TRUE(std::ranges::is_sorted(walked, [](IVec3 a, IVec3 b) {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        }));
        EXPECT_EQ(walked.back(), (includeMax ? IVec3{2, 2, 2} : IVec3{1, 1, 1}));
    }
}

TEST(WalkOrder, BoxWalkStartsAtTheMinimumAndSkipsAnEmptyCallback) {
    // The second triple is a size, not a far corner: a size of 2 from -1 covers x = -1 and 0,
    // while y stays at 5 and z at 2.
    const BoundsInt box{{-1, 5, 2}, {2, 1, 1}};
    std::vector<IVec3> walked;
    for (IVec3 p : Utils::GetV3Ints(box, false)) walked.push_back(p);
    EXPECT_THAT(walked, ElementsAre(IVec3{-1, 5, 2}, IVec3{0, 5, 2}));
    // Calling an empty std::function throws std::bad_function_call, so the walk has to notice it
    // before the first cell.
    EXPECT_NO_THROW(Utils::Foreach(box, std::function<void(IVec3)>{}, true));
    // One negative size empties the whole range, even though x and z have three cells each.
    EXPECT_TRUE(std::ranges::empty(Utils::GetV3Ints(BoundsInt{{0, 0, 0}, {3, -1, 3}}, false)));
}

// ---- Bounds of grids ----

TEST(GridBounds, InsideTests) {
    const Array2D<int> array(3, 2);
    struct Case {
        IVec2 p;
        bool inside;
    };
    for (const Case c : {Case{{0, 0}, true}, Case{{2, 1}, true}, Case{{3, 0}, false},
                         Case{{0, 2}, false}, Case{{-1, 0}, false}, Case{{0, -1}, false}}) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(Utils::IsInBounds(array, c.p), c.inside);
        EXPECT_EQ(Utils::IsInBounds(array, c.p.x, c.p.y), c.inside);
        EXPECT_EQ(Utils::IsInBounds(IVec2{3, 2}, c.p), c.inside);
        // A depth of 1 leaves z = 0 as the only valid layer, so the flat cases carry over and z =
        // 1 below is outside.
        EXPECT_EQ(Utils::Include(IVec3{3, 2, 1}, IVec3{c.p, 0}), c.inside);
    }
    EXPECT_FALSE(Utils::Include(IVec3{3, 2, 1}, IVec3{0, 0, 1}));
    EXPECT_EQ(Utils::CreateHashSet(IVec2{3, 2}).size(), 6u);
    EXPECT_TRUE(Utils::CreateHashSet(IVec2{3, 2}).contains(IVec2{2, 1}));
}

TEST(GridBounds, LooksFromAPointStopAtTheEdge) {
    // The result maps a direction to the cells met on the way out, nearest first and without the
    // starting point. Down and left leave the grid at once and get no entry at all, so a caller
    // cannot assume four keys.
    const auto corner = Utils::Get4DirectionFromPoint({3, 3}, {0, 0});
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_THAT(corner.at(IVec2{0, 1}), ElementsAre(IVec2{0, 1}, IVec2{0, 2}));
    EXPECT_THAT(corner.at(IVec2{1, 0}), ElementsAre(IVec2{1, 0}, IVec2{2, 0}));

    const auto middle = Utils::Get4DirectionFromPoint({3, 4}, {1, 1});
    ASSERT_EQ(middle.size(), 4u);
    EXPECT_THAT(middle.at(IVec2{0, 1}), ElementsAre(IVec2{1, 2}, IVec2{1, 3}));
    EXPECT_THAT(middle.at(IVec2{0, -1}), ElementsAre(IVec2{1, 0}));
    EXPECT_THAT(middle.at(IVec2{-1, 0}), ElementsAre(IVec2{0, 1}));
}

TEST(GridBounds, BorderOfCells) {
    EXPECT_EQ(Utils::GetBorder(std::vector<IVec2>{{0, 0}}, false),
              (std::unordered_set<IVec2>{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}));
    // The flag adds the four diagonal neighbours to the four at the sides.
    EXPECT_EQ(Utils::GetBorder(std::vector<IVec2>{{0, 0}}, true).size(), 8u);
    // Two cells side by side, one given twice: neither is its own border.
    const auto pair = Utils::GetBorder(std::list<IVec2>{{0, 0}, {1, 0}, {0, 0}}, false);
    // Two cells have 2 * 4 = 8 side neighbours. Each cell is one of the other's and is dropped,
    // which leaves 6.
    EXPECT_EQ(pair, (std::unordered_set<IVec2>{{-1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, -1}, {1, -1}}));
    EXPECT_TRUE(Utils::GetBorder(std::vector<IVec2>{}, true).empty());
}

// ---- Rounding and grid positions ----

TEST(ToRound, HalvesRoundAwayFromZeroPerAxisUnit) {
    struct Case {
        const char* name;
        Vec3 p;
        Vec3 unit;
        IVec3 expected;
    };
    // Each axis is divided by its own unit first, so the result counts units: 5 / 2 = 2.5 gives 3
    // and -0.75 / 0.5 = -1.5 gives -2. The value just below half rules out floor(x + 0.5), because
    // 0.49999997f + 0.5f already rounds to 1 in float.
    const Case cases[] = {
        {"halves", {0.5f, -0.5f, 1.49f}, {1, 1, 1}, {1, -1, 1}},
        {"not banker's", {2.5f, 3.5f, -2.5f}, {1, 1, 1}, {3, 4, -3}},
        {"per-axis unit", {3, 5, 7}, {1, 2, 7}, {3, 3, 1}},
        {"just below half", {0.49999997f, -1.4999999f, 0}, {1, 1, 1}, {0, -1, 0}},
        {"half unit", {0.25f, -0.75f, 1.f}, {0.5f, 0.5f, 0.5f}, {1, -2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utils::ToRound(c.p, c.unit), c.expected);
        if (c.unit == Vec3{1, 1, 1}) {
            EXPECT_EQ(Utils::ToRound(c.p), c.expected);
        }
    }
}

TEST(ToRound, ValuesBeyondAnIntegerThrow) {
    // 3e9 is above 2147483647, and casting such a float to a 32-bit int is undefined, so the range
    // must be checked before the cast.
    EXPECT_THROW((void)Utils::ToRound({3e9f, 0, 0}), engine::InvalidArgumentError);
    // Float division by a zero unit gives infinity or NaN, and neither has an integer value.
    EXPECT_THROW((void)Utils::ToRound({1, 1, 1}, {1, 0, 1}), engine::InvalidArgumentError);  // 1/0
    EXPECT_THROW((void)Utils::ToRound({0, 0, 0}, {1, 1, 0}), engine::InvalidArgumentError);  // 0/0
}

TEST(GridPosition, CellCentresAndTheirInverse) {
    ExpectVecNear(Utils::GetPositionOnGrid(IVec3{1, 1, 1}, IVec3{0, 0, 0}, Vec3{2, 3, 4}),
                  {0, 0, 0});
    // A size of 0 also gives the origin. The plain formula (cell - (size - 1) / 2) * unit would
    // give 0.5 * 2 = 1 on x.
    ExpectVecNear(Utils::GetPositionOnGrid(IVec3{0, 0, 0}, IVec3{0, 0, 0}, Vec3{2, 3, 4}),
                  {0, 0, 0});
    for (int i = 0; i < 3; ++i) {
        // The grid is centred on the origin: three cells on an axis lie at i - 1, two cells at
        // -0.5 and 0.5.
        ExpectVecNear(Utils::GetPositionOnGrid(IVec3{3, 2, 1}, IVec3{i, i % 2, 0}, Vec3{1, 1, 1}),
                      {static_cast<float>(i - 1), i % 2 ? 0.5f : -0.5f, 0});
    }
    EXPECT_EQ(Utils::GetPositionOnGrid(IVec2{2, 3}, IVec2{1, 2}, Vec2{2, 0.5f}), (Vec2{1.f, 0.5f}));

    const IVec3 size{4, 3, 2};
    const Vec3 unit{0.5f, 2, 1};
    // Round trip over all 4 * 3 * 2 = 24 cells: the centre of a cell must lead back to that cell.
    Utils::Foreach(size, [&](IVec3 cell) {
        EXPECT_EQ(Utils::GetGridPosition(size, unit, Utils::GetPositionOnGrid(size, cell, unit)),
                  cell);
    });
    // Positions off the grid are not clamped. x spans -1 to 1, so -1.01 gives cell -1, and y spans
    // -3 to 3, so 3.1 gives 3, one past the last cell. z = 0 lies on the border of two layers and
    // goes to the upper one.
    EXPECT_EQ(Utils::GetGridPosition(size, unit, Vec3{-1.01f, 3.1f, 0}), (IVec3{-1, 3, 1}));
}

// ---- Shortcuts ----

TEST(Shortcuts, VectorsAndTransforms) {
    EXPECT_EQ(Utils::ToX(Vec3{1, 2, 3}, 9), (Vec3{9, 2, 3}));
    EXPECT_EQ(Utils::ToY(Vec3{1, 2, 3}, 9), (Vec3{1, 9, 3}));
    EXPECT_EQ(Utils::ToZ(Vec3{1, 2, 3}, 9), (Vec3{1, 2, 9}));
    EXPECT_EQ(Utils::ToV3Int(IVec2{1, 2}), (IVec3{1, 2, 0}));
    // The XZ forms carry the second flat component on z and set y to 0. Going back drops y, so a
    // height does not survive the round trip.
    EXPECT_EQ(Utils::ToV3IntXZ(IVec2{1, 2}), (IVec3{1, 0, 2}));
    EXPECT_EQ(Utils::XZtoV2Int(IVec3{1, 2, 3}), (IVec2{1, 3}));
    EXPECT_EQ(Utils::ToV3XZ(Vec2{1, 2}), (Vec3{1, 0, 2}));
    EXPECT_EQ(Utils::XZtoV2(Vec3{1, 2, 3}), (Vec2{1, 3}));
    EXPECT_EQ(Utils::ToXZ(Vec3{1, 2, 3}), (Vec3{1, 0, 2}));

    engine::World world;
    engine::SceneObject& parent = world.CreateObject("Parent");
    // The parent is only moved, not turned or scaled, so a child's world position is its local
    // position plus (10, 20, 30).
    parent.transform().SetLocalPosition({10, 20, 30});
    engine::Transform& child = world.CreateObject("Child", &parent.transform()).transform();
    child.SetLocalPosition({1, 2, 3});
    Utils::ToLocalY(child, 0);
    ExpectVecNear(child.localPosition(), {1, 0, 3});
    // ToY sets the world axis: y = 5 under a parent at 20 becomes local y = -15, which the later x
    // and z steps must leave alone.
    Utils::ToY(child, 5);
    ExpectVecNear(child.position(), {11, 5, 33});
    Utils::ToX(child, 0);
    Utils::ToZ(child, 0);
    ExpectVecNear(child.localPosition(), {-10, -15, -30});
    Utils::ToLocalX(child, 1);
    Utils::ToLocalZ(child, 2);
    ExpectVecNear(child.localPosition(), {1, -15, 2});
}

// ---- Boxes ----

TEST(Boxes, MergeOfPointsRectanglesAndBoxes) {
    const Bounds one{{1, 2, 3}, {0.5f, 1, 2}};
    // A merge that started from a default box at the origin would stretch this one, whose minimum
    // is (0.5, 1, 1).
    const Bounds single = Utils::GetBounds(std::vector<Bounds>{one});
    ExpectVecNear(single.center, one.center);
    ExpectVecNear(single.extents, one.extents);

    // Bounds takes a centre and half sizes, so the second box spans x from -3 to -1, and y and z
    // from -1 to 1.
    const Bounds merged = Utils::GetBounds(std::vector<Bounds>{one, Bounds{{-2, 0, 0}, {1, 1, 1}}});
    ExpectVecNear(merged.min(), {-3, -1, -1});
    ExpectVecNear(merged.max(), {1.5f, 3, 5});

    const Bounds points = Utils::GetBounds(std::vector<Vec3>{{1, -1, 0}, {-1, 3, 2}, {0, 0, 0}});
    ExpectVecNear(points.min(), {-1, -1, 0});
    ExpectVecNear(points.max(), {1, 3, 2});

    // A Rect is a corner and a size: the second one reaches from (-1, 3) to (0, 4). Rectangles
    // become boxes that are flat at z = 0.
    const Bounds rects = Utils::GetBounds(std::vector<engine::Rect>{{0, 0, 2, 1}, {-1, 3, 1, 1}});
    ExpectVecNear(rects.min(), {-1, 0, 0});
    ExpectVecNear(rects.max(), {2, 4, 0});

    const Bounds rect = Utils::GetBounds(engine::Rect{1, 2, 4, 6});
    ExpectVecNear(rect.center, {3, 5, 0});
    ExpectVecNear(rect.size(), {4, 6, 0});
}

TEST(Boxes, TransformMovesTheCentreAndScalesTheSizeWithoutRotatingIt) {
    engine::World world;
    engine::Transform& t = world.CreateObject("Piece").transform();
    t.SetLocalPosition({1, 0, 0});
    t.SetLocalScale({2, 2, 2});
    t.SetLocalEulerAngles({0, 45, 0});
    const Bounds unit{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    const Bounds moved = Utils::Transform(unit, t);
    // The result does not enclose the turned cube, which would need 2 * sqrt(2), about 2.83, along
    // x and z.
    ExpectVecNear(moved.size(), {2, 2, 2});
    ExpectVecNear(moved.center, {1, 0, 0});

    const Bounds offCentre = Utils::Transform(Bounds{{1, 0, 0}, {0.5f, 1, 1.5f}}, t);
    const float d = std::sqrt(2.f);
    // The centre takes the full transform: (1, 0, 0) is scaled to (2, 0, 0), turned by 45 degrees
    // to (d, 0, -d) and then moved by 1 along x.
    ExpectVecNear(offCentre.center, {1 + d, 0, -d});
    ExpectVecNear(offCentre.size(), {2, 4, 6});
}

// ---- Lists ----

TEST(GetByValidIndex, WrapsByTheListLength) {
    const std::vector<char> list{'a', 'b', 'c', 'd'};
    struct Case {
        int index;
        char expected;
    };
    // The index is taken modulo the length, so 1001 % 4 = 1 gives 'b'.
    for (const Case c : {Case{0, 'a'}, Case{3, 'd'}, Case{4, 'a'}, Case{5, 'b'}, Case{1001, 'b'}}) {
        EXPECT_EQ(Utils::GetByValidIndex(list, c.index), c.expected) << c.index;
    }
    // Negative indices do not count from the end. An empty list must be caught before wrapping,
    // since modulo by zero is undefined.
    EXPECT_THROW((void)Utils::GetByValidIndex(list, -1), engine::IndexOutOfRangeError);
    const std::vector<int> empty;
    EXPECT_THROW((void)Utils::GetByValidIndex(empty, 0), engine::IndexOutOfRangeError);
    std::array<int, 2> mutableList{1, 2};
    // The result refers to the element itself, so writing through index 3 changes element 3 % 2 =
    // 1.
    Utils::GetByValidIndex(mutableList, 3) = 7;
    EXPECT_EQ(mutableList[1], 7);
}

TEST(Vector2Directions, UpRightDownLeft) {
    // The order is part of the contract: the next index, modulo 4, is a quarter turn clockwise,
    // and two further on is the opposite direction.
    EXPECT_THAT(Utils::Vector2Directions,
                ElementsAre(IVec2{0, 1}, IVec2{1, 0}, IVec2{0, -1}, IVec2{-1, 0}));
}

}  // namespace
