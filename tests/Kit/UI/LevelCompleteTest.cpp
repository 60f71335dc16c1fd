/*
 * Checks a banner component that shows and hides itself through the enabled flag of one image,
 * while the scene objects stay active. A field visitor fills in the image reference, and the tests
 * then run a frame or call Show and Hide directly. One test leaves the reference empty, and the
 * last looks the type up by its registered name.
 */
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "src/Kit/UI/KitUITypes.h"
#include "src/Kit/UI/LevelComplete.h"

namespace {

using Harlune::HyperCasual::LevelComplete;

// Sets the banner's image the way a scene file does.
class ImageSetter final : public engine::PassiveFieldVisitor {
public:
    explicit ImageSetter(engine::Image* image) : _image(image) {}
    void VisitReference(std::string_view name, engine::ReferenceField& field) override {
        if (name == "image") set = field.Set(_image);
    }
    bool set = false;

private:
    engine::Image* _image;
};

TEST(LevelComplete, StartsHiddenAndShowsAndHidesOnlyTheImage) {
    engine::World world;
    engine::SceneObject& banner = world.CreateObject("Banner");
    engine::Image& image =
        world.CreateObject("Image", &banner.transform()).AddComponent<engine::Image>();
    LevelComplete& levelComplete = banner.AddComponent<LevelComplete>();
    ImageSetter setter(&image);
    levelComplete.VisitFields(setter);
    ASSERT_TRUE(setter.set);
    // Setting the field hides nothing yet; that comes with the first frame.
    EXPECT_TRUE(image.enabled());

    world.RunFrame(1.f / 60.f);  // first frame: hidden
    EXPECT_FALSE(image.enabled());
    // Hiding twice in a row must not make the next Show fail.
    levelComplete.Hide();
    levelComplete.Show();
    EXPECT_TRUE(image.enabled());
    levelComplete.Hide();
    EXPECT_FALSE(image.enabled());
    EXPECT_TRUE(banner.activeSelf());
    EXPECT_TRUE(image.sceneObject().activeSelf());
}

TEST(LevelComplete, WithoutAnImageShowIsANullReference) {
    engine::World world;
    LevelComplete& levelComplete = world.CreateObject("Banner").AddComponent<LevelComplete>();
    // No frame has run, so the throw comes from Show itself.
    EXPECT_THROW(levelComplete.Show(), engine::NullReferenceError);
}

TEST(LevelComplete, RegisteredForDataFiles) {
    Harlune::UI::RegisterKitUITypes();
    EXPECT_TRUE(engine::ComponentTypes::Has("LevelComplete"));
}

}  // namespace
