/*
 * Drives colour and anchored-position tweens on UI rectangles, images, sprite renderers and
 * materials, and checks both the values they write and how they stop. The tests share the
 * fixture's world, which moves only when Frames is called, in steps of 1/64 second. A 0.25 second
 * tween is therefore halfway at frame 8 and done at frame 16.
 */
#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/TweenShortcutsUI.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/tween/TweenFixture.h"

using namespace engine;

namespace {

using TweenShortcutsUITest = TweenFixture;

// Compares channel by channel with gtest's small float tolerance, because a colour read in
// mid-tween may carry rounding. End values are compared exactly instead.
void ExpectColor(Color actual, Color expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

}  // namespace

TEST_F(TweenShortcutsUITest, AnchoredPositionOnOneAxisLeavesTheOtherAsItIs) {
    RectTransform& rect = world.CreateObject("Button face").AddComponent<RectTransform>();
    rect.SetAnchoredPosition({7, 20});
    DOAnchorPosY(rect, -12, 0.25f);
    Frames(8);
    // Writes back the tween's own y, so only x differs. A tween that wrote both axes would undo
    // the 9.
    rect.SetAnchoredPosition(
        {9, rect.anchoredPosition().y});  // x changed by someone else meanwhile
    Frames(8);
    EXPECT_EQ(rect.anchoredPosition(), Vec2(9, -12));
    DOAnchorPosX(rect, 0, 0.25f).SetEase(Ease::OutBounce);
    Frames(16);
    EXPECT_EQ(rect.anchoredPosition(), Vec2(0, -12));
    DOAnchorPos(rect, {3, 4}, 0);
    Frames(1);
    EXPECT_EQ(rect.anchoredPosition(), Vec2(3, 4));
}

TEST_F(TweenShortcutsUITest, GraphicColoursTweenAndStopByTheirGraphic) {
    Image& image = world.CreateObject("Bar").AddComponent<Image>();
    image.SetColor(Color::Black());
    // Black is opaque, so halfway red is 0.5 and alpha is 1 + (0.5 - 1) * 0.5 = 0.75.
    DOColor(image, {1, 0, 0, 0.5f}, 0.25f).SetEase(Ease::Linear);
    Frames(8);
    ExpectColor(image.color(), {0.5f, 0, 0, 0.75f});
    EXPECT_EQ(KillTweensOf(image), 1);
    Frames(8);
    ExpectColor(image.color(), {0.5f, 0, 0, 0.75f});
}

TEST_F(TweenShortcutsUITest, ADestroyedGraphicOrSpriteRendererKillsItsTweenQuietly) {
    Image& image = world.CreateObject("Bar").AddComponent<Image>();
    SpriteRenderer& sprite = world.CreateObject("Sprite").AddComponent<SpriteRenderer>();
    Tween imageTween = DOColor(image, Color::Clear(), 1);
    Tween spriteTween = DOColor(sprite, Color::Clear(), 1);
    Frames(1);
    // The image goes as a single component and the sprite with its whole object; both must end the
    // tween without a log line.
    world.Destroy(image);
    world.Destroy(sprite.sceneObject());
    Frames(2);
    EXPECT_FALSE(imageTween.IsActive());
    EXPECT_FALSE(spriteTween.IsActive());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TweenShortcutsUITest, SpriteRendererColoursReachTheirEnd) {
    SpriteRenderer& sprite = world.CreateObject("Sprite").AddComponent<SpriteRenderer>();
    DOColor(sprite, {0.2f, 0.4f, 0.6f, 1}, 0.25f);
    Frames(16);
    EXPECT_EQ(sprite.color(), (Color{0.2f, 0.4f, 0.6f, 1}));
}

TEST_F(TweenShortcutsUITest, MaterialColoursTweenTheMainOrANamedPropertyAndStopByMaterial) {
    std::shared_ptr<Material> material = Material::Create("Goal");
    std::shared_ptr<Material> other = Material::Create("Other");
    DOColor(material, Color::Black(), 0.25f);
    DOColor(material, Material::kEmissionColor, Color::White(), 0.25f).SetEase(Ease::Linear);
    Tween untouched = DOColor(other, Color::Black(), 0.25f);
    Frames(8);
    // Halfway to white is 0.5 in all four channels only if emission starts at zero, alpha
    // included.
    ExpectColor(material->GetColor(Material::kEmissionColor), {0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(KillTweensOf(material), 2);
    EXPECT_TRUE(untouched.IsActive());
    Frames(8);
    ExpectColor(material->GetColor(Material::kEmissionColor), {0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(other->color(), Color::Black());
}

TEST_F(TweenShortcutsUITest, ANullMaterialIsANullReference) {
    // The error comes from the call itself; no frame is run.
    EXPECT_THROW(DOColor(std::shared_ptr<Material>(), Color::White(), 1), NullReferenceError);
}
