// Layout of rect transforms inside a parent rectangle: anchors, pivots, offsets and the sync
// with the object's Transform.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

struct LayoutCase {
    // Becomes the last part of the test's name, so gtest needs it unique within the suite and made
    // of letters, digits or underscores.
    const char* name;
    // Anchors are fractions of the parent's rectangle, from (0, 0) at its lower left to (1, 1) at
    // its upper right. The element's size is the span between the anchors plus sizeDelta:
    // stretched over 200 x 100 with a sizeDelta of (-20, -10) it is 180 x 90.
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // Position, then size. The origin is minus the pivot times the size, because the pivot is the
    // element's local zero: pivot (0.5, 1) on 200 x 30 gives (-100, -30).
    Rect expectedRect;           // in the element's own space
    // The point at the pivot's fraction between the two anchors, plus anchoredPosition. Anchored
    // at the lower left (-100, -50) and moved by (10, 5), the pivot lands on (-90, -45).
    Vec2 expectedLocalPosition;  // of the pivot, in the parent's space
};

// The parent: 200 x 100 with its pivot in the middle, so its rectangle is (-100, -50, 200, 100).
class Layout : public ::testing::TestWithParam<LayoutCase> {
protected:
    // The parent has no rect transform above it, so its size is its sizeDelta alone. The child is
    // left at its defaults, and each test sets what it depends on.
    void SetUp() override {
        parent = &world.CreateObject("Parent").AddComponent<RectTransform>();
        parent->SetSizeDelta({200, 100});
        child = &world.CreateObject("Child", &parent->transform()).AddComponent<RectTransform>();
    }
    // Holds the objects that the two pointers below refer to. gtest builds a new fixture for each
    // test, so no layout carries over from one to the next.
    World world;
    RectTransform* parent = nullptr;
    RectTransform* child = nullptr;
};

}  // namespace

TEST_P(Layout, PlacesTheRectangleAndThePivot) {
    const LayoutCase& c = GetParam();
    child->SetAnchors(c.anchorMin, c.anchorMax);
    child->SetPivot(c.pivot);
    child->SetSizeDelta(c.sizeDelta);
    child->SetAnchoredPosition(c.anchoredPosition);
    // Exact comparison works because the rows use halves, quarters and whole numbers, which floats
    // hold without rounding.
    EXPECT_EQ(child->rect(), c.expectedRect);
    EXPECT_EQ(Vec2(child->transform().localPosition()), c.expectedLocalPosition);
    // Reading the value back covers the opposite direction: the transform holds (-90, -45) in the
    // lower-left row, yet the anchored position must still be (10, 5).
    EXPECT_EQ(child->anchoredPosition(), c.anchoredPosition);
}

// The last row shows the full sum. Anchors (0.25, 0) and (0.75, 0.5) span x -50 to 50 and y -50 to
// 0 of the parent, which makes 100 x 50, and the middle pivot falls on (0, -25).
INSTANTIATE_TEST_SUITE_P(AnchorsAndPivots, Layout,
                         ::testing::Values(LayoutCase{"CentredDefault",
                                                      {0.5f, 0.5f},
                                                      {0.5f, 0.5f},
                                                      {0.5f, 0.5f},
                                                      {0, 0},
                                                      {40, 20},
                                                      {-20, -10, 40, 20},
                                                      {0, 0}},
                                           LayoutCase{"CentredMoved",
                                                      {0.5f, 0.5f},
                                                      {0.5f, 0.5f},
                                                      {0.5f, 0.5f},
                                                      {10, -5},
                                                      {40, 20},
                                                      {-20, -10, 40, 20},
                                                      {10, -5}},
                                           LayoutCase{"LowerLeftCornerPivot",
                                                      {0, 0},
                                                      {0, 0},
                                                      {0, 0},
                                                      {10, 5},
                                                      {40, 20},
                                                      {0, 0, 40, 20},
                                                      {-90, -45}},
                                           LayoutCase{"UpperRightCornerPivot",
                                                      {1, 1},
                                                      {1, 1},
                                                      {1, 1},
                                                      {-10, -10},
                                                      {40, 20},
                                                      {-40, -20, 40, 20},
                                                      {90, 40}},
                                           LayoutCase{"StretchedWithMargins",
                                                      {0, 0},
                                                      {1, 1},
                                                      {0.5f, 0.5f},
                                                      {0, 0},
                                                      {-20, -10},
                                                      {-90, -45, 180, 90},
                                                      {0, 0}},
                                           LayoutCase{"StretchedPivotLeft",
                                                      {0, 0},
                                                      {1, 1},
                                                      {0, 0.5f},
                                                      {0, 0},
                                                      {0, 0},
                                                      {0, -50, 200, 100},
                                                      {-100, 0}},
                                           LayoutCase{"HorizontalBarAtTheTop",
                                                      {0, 1},
                                                      {1, 1},
                                                      {0.5f, 1},
                                                      {0, 0},
                                                      {0, 30},
                                                      {-100, -30, 200, 30},
                                                      {0, 50}},
                                           LayoutCase{"AnchorsBetweenCorners",
                                                      {0.25f, 0},
                                                      {0.75f, 0.5f},
                                                      {0.5f, 0.5f},
                                                      {0, 0},
                                                      {0, 0},
                                                      {-50, -25, 100, 50},
                                                      {0, -25}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& row) {
                             // Without this generator gtest would number the rows, and a failure
                             // would not say which layout broke.
                             return std::string(row.param.name);
                         });

TEST_F(Layout, OffsetsMoveOneCornerOnly) {
    child->SetAnchors({0, 0}, {1, 1});
    child->SetSizeDelta({0, 0});
    // offsetMin runs from the lower-left anchor to the lower-left corner, offsetMax from the
    // upper-right anchor to the upper-right corner. Moving one corner alone takes a change of both
    // size and position; a change of size alone would move both corners about the middle pivot.
    child->SetOffsetMin({10, 20});
    EXPECT_EQ(child->offsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(child->offsetMax(), (Vec2{0, 0}));
    child->SetOffsetMax({-30, -5});
    EXPECT_EQ(child->offsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(child->offsetMax(), (Vec2{-30, -5}));
    // The width is 200 - 10 - 30 = 160 and the height 100 - 20 - 5 = 75.
    EXPECT_EQ(child->rect().size(), (Vec2{160, 75}));
}

TEST_F(Layout, SizeAlongCurrentAnchorsKeepsTheAnchors) {
    // A bar stretched along the parent with 10-unit margins, sized to 60% of the free width.
    child->SetAnchors({0, 0}, {1, 1});
    child->SetPivot({0, 0.5f});
    // Takes the wanted size, not a delta: 180 * 0.6 = 108. The anchors already span 200, so
    // sizeDelta.x has to become -92.
    child->SetSizeWithCurrentAnchors(RectAxis::Horizontal, (200 - 20) * 0.6f);
    // 0.6 has no exact binary form, hence the comparison with a tolerance of a few float steps.
    EXPECT_FLOAT_EQ(child->rect().width, 108.f);
    EXPECT_FLOAT_EQ(child->sizeDelta().x, 108.f - 200.f);
    EXPECT_EQ(child->anchorMin(), (Vec2{0, 0}));
}

TEST_F(Layout, MovingTheTransformMovesTheAnchoredPosition) {
    child->SetAnchors({0, 0}, {0, 0});
    child->SetAnchoredPosition({5, 5});
    // Writes past the rect transform, so the anchored position must now come from the transform:
    // (-50, 0) minus the anchor at (-100, -50) is (50, 50). The depth has no counterpart in the
    // anchored position and must survive.
    child->transform().SetLocalPosition({-50, 0, 3});
    EXPECT_EQ(child->anchoredPosition(), (Vec2{50, 50}));
    EXPECT_EQ(child->transform().localPosition().z, 3.f);
}

TEST_F(Layout, AParentThatChangesSizeCarriesAnchoredChildren) {
    child->SetAnchors({1, 1}, {1, 1});
    child->SetAnchoredPosition({-10, -10});
    parent->SetSizeDelta({400, 300});
    // No frame runs in this test, so the child is laid out by hand before its transform is read.
    // The parent's upper-right corner has moved from (100, 50) to (200, 150), which puts the child
    // at (190, 140).
    child->ApplyLayout();
    EXPECT_EQ(Vec2(child->transform().localPosition()), (Vec2{190, 140}));
    EXPECT_EQ(child->anchoredPosition(), (Vec2{-10, -10}));
}

TEST_F(Layout, TheParentRectIsFoundAgainAfterAMoveOrAChangeOfItsComponents) {
    child->SetAnchors({0, 0}, {1, 1});
    // With full stretch and no sizeDelta, the child's size is exactly that of the parent rectangle
    // it found, so the checks below show which one is in use.
    child->SetSizeDelta({0, 0});
    EXPECT_EQ(child->rect().size(), (Vec2{200, 100}));
    SceneObject& other = world.CreateObject("Other");
    child->transform().SetParent(&other.transform(), false);
    EXPECT_EQ(child->rect().size(), (Vec2{0, 0})) << "no rect transform above it";
    auto& otherRect = other.AddComponent<RectTransform>();
    otherRect.SetSizeDelta({50, 30});
    EXPECT_EQ(child->rect().size(), (Vec2{50, 30}));
    world.Destroy(otherRect);
    // The component's removal is checked after a frame has run, not straight after Destroy.
    world.RunFrame(1.f / 60);
    EXPECT_EQ(child->rect().size(), (Vec2{0, 0})) << "its parent's went";
    child->transform().SetParent(&parent->transform(), false);
    EXPECT_EQ(child->rect().size(), (Vec2{200, 100}));
}

TEST_F(Layout, WorldCornersTakeTheTransformsRotationAndScale) {
    child->SetSizeDelta({40, 20});
    parent->transform().SetPosition({100, 100, 0});
    // Scale applies first, then rotation, then the parent's position. The sizes and angle are
    // chosen so that another order or a missing step would change the corners.
    child->transform().SetLocalScale({2, 2, 1});
    child->transform().SetLocalEulerAngles({0, 0, 90});
    Vec3 corners[4];
    child->GetWorldCorners(corners);
    // Lower-left (-20, -10) scaled to (-40, -20), turned a quarter left: (20, -40).
    EXPECT_NEAR(corners[0].x, 120.f, 1e-3f);
    EXPECT_NEAR(corners[0].y, 60.f, 1e-3f);
    // Upper right (20, 10) scales to (40, 20), turns to (-20, 40) and moves by 100 to (80, 140).
    // The quarter turn goes through trigonometry, hence the tolerance.
    EXPECT_NEAR(corners[2].x, 80.f, 1e-3f);
    EXPECT_NEAR(corners[2].y, 140.f, 1e-3f);
    // The way back must undo position, rotation and scale, so it returns the unscaled corner (-20,
    // -10).
    const Vec2 back = child->ScreenPointToLocal(Vec2(corners[0]));
    EXPECT_NEAR(back.x, -20.f, 1e-3f);
    EXPECT_NEAR(back.y, -10.f, 1e-3f);
}

namespace {

struct GroupCase {
    const char* name;
    bool horizontal;
    TextAnchor alignment;
    // One entry for each visible child, in sibling order. The children keep their middle pivot, so
    // a local position is a centre.
    std::vector<Vec2> expectedCentres;  // of the three children, in the parent's space
};

class Groups : public ::testing::TestWithParam<GroupCase> {};

}  // namespace

// Three children of 20 x 10, 30 x 10 and 10 x 20 in the 200 x 100 parent, spacing 5, padding 10.
TEST_P(Groups, LayChildrenOutInSiblingOrder) {
    const GroupCase& c = GetParam();
    World world;
    auto& parent = world.CreateObject("Row").AddComponent<RectTransform>();
    parent.SetSizeDelta({200, 100});
    // The two arms have different pointer types; casting one to the shared base lets the other
    // convert to it.
    LayoutGroup* group =
        c.horizontal
            ? static_cast<LayoutGroup*>(&parent.sceneObject().AddComponent<HorizontalLayoutGroup>())
            : &parent.sceneObject().AddComponent<VerticalLayoutGroup>();
    group->SetSpacing(5);
    group->SetPadding({10, 10, 10, 10});
    group->SetChildAlignment(c.alignment);
    std::vector<RectTransform*> children;
    // Sizes differ along both axes, so a swapped order or a wrong cross alignment shows up in the
    // centres.
    for (const Vec2 size : {Vec2{20, 10}, Vec2{30, 10}, Vec2{10, 20}}) {
        auto& child = world.CreateObject("Cell", &parent.transform()).AddComponent<RectTransform>();
        child.SetSizeDelta(size);
        children.push_back(&child);
    }
    // An inactive child must take no room. Counted in, it would add at least one spacing of 5 and
    // shift the centred and lower-right rows.
    world.CreateObject("Hidden", &parent.transform())
        .AddComponent<RectTransform>()
        .sceneObject()
        .SetActive(false);
    group->Layout();
    for (std::size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(Vec2(children[i]->transform().localPosition()), c.expectedCentres[i])
            << "child " << i;
    }
}

// In the centred row the 70 units start at x = -35, so the centres are -35 + 10 = -25, -10 + 15 =
// 5 and 25 + 5 = 30. The lower-right row ends at x = 90 and so starts at 20.
INSTANTIATE_TEST_SUITE_P(
    RowsAndColumns, Groups,
    ::testing::Values(
        // Row of 20 + 5 + 30 + 5 + 10 = 70 wide, from x = -90 inside the padding.
        GroupCase{"RowUpperLeft", true, TextAnchor::UpperLeft, {{-80, 35}, {-50, 35}, {-25, 30}}},
        GroupCase{"RowMiddleCenter", true, TextAnchor::MiddleCenter, {{-25, 0}, {5, 0}, {30, 0}}},
        GroupCase{"RowLowerRight", true, TextAnchor::LowerRight, {{30, -35}, {60, -35}, {85, -30}}},
        // Column of 10 + 5 + 10 + 5 + 20 = 50 high, from y = 40 down.
        GroupCase{
            "ColumnUpperLeft", false, TextAnchor::UpperLeft, {{-80, 35}, {-75, 20}, {-85, 0}}},
        GroupCase{
            "ColumnMiddleCenter", false, TextAnchor::MiddleCenter, {{0, 20}, {0, 5}, {0, -15}}}),
    [](const ::testing::TestParamInfo<GroupCase>& row) { return std::string(row.param.name); });
