/*
 * Checks the camera's conversions between world, viewport and screen, the rays and frustum planes
 * that go with them, and which camera counts as the main one. The conversion tests run twice, with
 * a perspective and an orthographic camera in the same pose, and largely hold one conversion
 * against another. The later tests leave the camera at the origin, where results can be worked out
 * by hand. Screen's size is static state that outlives a test, so whoever changes it has to reset
 * it. Pixel values assume 540 by 960 unless a test sets another size, with y counted upwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

// Compares each component with an absolute tolerance. A failure is reported at a line in here, so
// the text in what is needed to tell which point was wrong.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

struct Projection {
    const char* name;
    bool orthographic;
};

class CameraConversions : public testing::TestWithParam<Projection> {
protected:
    // Resets the screen first, so that the pixel values below hold whatever ran earlier.
    void SetUp() override {
        Screen::Reset();
        SceneObject& object = world.CreateObject("Camera");
        camera = &object.AddComponent<Camera>();
        camera->SetOrthographic(GetParam().orthographic);
        // A camera looking down at the board from above and behind, as the game's does.
        object.transform().SetPosition({1, 12, -9});
        // Pitch and yaw are both non-zero, so the view's axes match no world axis and a mixed-up
        // axis shows in the results.
        object.transform().SetEulerAngles({50, 10, 0});
    }
    void TearDown() override { Screen::Reset(); }

    World world;
    Camera* camera = nullptr;
};

TEST_P(CameraConversions, ScreenToWorldAndBackIsTheSamePoint) {
    // x and y are pixels, and z is the distance in front of the camera along its forward axis.
    // Without that depth a pixel would stand for a whole ray of points.
    for (Vec3 screen :
         {Vec3{270, 480, 5}, Vec3{0, 0, 1}, Vec3{540, 960, 30}, Vec3{13, 901, 0.5f}}) {
        const Vec3 point = camera->ScreenToWorldPoint(screen);
        // The tolerance grows with the depth: 0.002 up to a distance of 1, and 0.06 at 30.
        ExpectNear(camera->WorldToScreenPoint(point), screen, 2e-3f * std::max(1.f, screen.z),
                   "screen point " + std::to_string(screen.x) + ", " + std::to_string(screen.y));
    }
}

TEST_P(CameraConversions, TheRayThroughAWorldPointsScreenPositionPassesThroughIt) {
    for (Vec3 target : {Vec3{0, 0, 0}, Vec3{3, 0, -2}, Vec3{-4, 1, 5}}) {
        const Vec3 screen = camera->WorldToScreenPoint(target);
        ASSERT_GT(screen.z, 0) << "the target must be in front of the camera";
        const Ray ray = camera->ScreenPointToRay(Vec2(screen));
        EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
        // The direction has length 1, so this dot product is the distance along the ray to its
        // point nearest the target. If that point is the target itself, the ray passes through it.
        const float along = glm::dot(target - ray.origin, ray.direction);
        ExpectNear(ray.GetPoint(along), target, 1e-3f, "target on the ray");
        // The ray starts on the near clip plane.
        const Vec3 origin = camera->WorldToScreenPoint(ray.origin);
        EXPECT_NEAR(origin.z, camera->nearClip(), 1e-4f);
    }
}

TEST_P(CameraConversions, TheScreenCentreLooksAlongForwardAndProjectionAgreesWithTheMatrix) {
    const Ray centre = camera->ScreenPointToRay({270, 480});
    ExpectNear(centre.direction, camera->transform().forward(), 1e-5f, "centre ray");

    const Vec3 target{2, 0.5f, 1};
    const Vec4 clip = camera->viewProjectionMatrix() * Vec4(target, 1);
    // Dividing by w gives coordinates from -1 to 1, and (n + 1) / 2 times the screen's size turns
    // them into pixels: 0 becomes 270 across and 480 up.
    const Vec3 ndc = Vec3(clip) / clip.w;
    const Vec3 screen = camera->WorldToScreenPoint(target);
    EXPECT_NEAR((ndc.x + 1) * 0.5f * 540, screen.x, 1e-2f);
    EXPECT_NEAR((ndc.y + 1) * 0.5f * 960, screen.y, 1e-2f);
    EXPECT_GT(ndc.z, -1);
    EXPECT_LT(ndc.z, 1);
}

TEST_P(CameraConversions, FrustumPlanesKeepWhatIsInViewAndRejectWhatIsNot) {
    const auto planes = camera->FrustumPlanes();
    // Viewport coordinates run from 0 to 1 across the view, so 0.01, 0.99 is just inside the upper
    // left corner and -0.2 lies a fifth of the width outside the left edge.
    const Vec3 inView = camera->ViewportToWorldPoint({0.5f, 0.5f, 20});
    const Vec3 nearCorner = camera->ViewportToWorldPoint({0.01f, 0.99f, 1});
    const Vec3 leftOfView = camera->ViewportToWorldPoint({-0.2f, 0.5f, 20});
    const Vec3 behind = camera->transform().position() - camera->transform().forward() * 5.f;
    // Relies on the camera's default far plane being nearer than 1200; a larger default needs a
    // larger number here.
    const Vec3 beyondFar = camera->ViewportToWorldPoint({0.5f, 0.5f, 1200});
    // A box of no size turns the box test into a test of a single point.
    const auto inside = [&](Vec3 p) { return BoundsInsidePlanes(planes, Bounds{p, {0, 0, 0}}); };
    EXPECT_TRUE(inside(inView));
    EXPECT_TRUE(inside(nearCorner));
    EXPECT_FALSE(inside(leftOfView));
    EXPECT_FALSE(inside(behind));
    EXPECT_FALSE(inside(beyondFar));
    // A box reaching into the view from outside counts.
    EXPECT_TRUE(BoundsInsidePlanes(planes, Bounds{leftOfView, {100, 100, 100}}));
}

INSTANTIATE_TEST_SUITE_P(Projections, CameraConversions,
                         testing::Values(Projection{"Perspective", false},
                                         Projection{"Orthographic", true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Camera, OrthographicRaysAreParallelAndCoverTheOrthographicSize) {
    World world;
    SceneObject& object = world.CreateObject("Camera");
    Camera& camera = object.AddComponent<Camera>();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(4);
    const Ray top = camera.ScreenPointToRay({270, 960});
    const Ray corner = camera.ScreenPointToRay({0, 0});
    ExpectNear(top.direction, kForward, 1e-6f, "top ray");
    ExpectNear(corner.direction, kForward, 1e-6f, "corner ray");
    // The orthographic size is half the visible height, so the view reaches from y -4 to 4, and
    // its half width is 4 * 540 / 960 = 2.25. The rays start on the near plane, at z 0.3.
    ExpectNear(top.origin, {0, 4, 0.3f}, 1e-5f, "top origin");
    ExpectNear(corner.origin, {-4 * 540.f / 960.f, -4, 0.3f}, 1e-5f, "corner origin");
}

TEST(Camera, PerspectiveFieldOfViewIsVerticalAndTheAspectComesFromTheScreen) {
    World world;
    Screen::SetSize(1000, 500);
    Camera& camera = world.CreateObject("Camera").AddComponent<Camera>();
    camera.SetFieldOfView(90);
    EXPECT_FLOAT_EQ(camera.aspect(), 2);
    // At distance 1 a 90-degree view spans y in [-1, 1] and x in [-2, 2].
    ExpectNear(camera.ScreenToWorldPoint({500, 500, 1}), {0, 1, 1}, 1e-5f, "top centre");
    ExpectNear(camera.ScreenToWorldPoint({0, 250, 1}), {-2, 0, 1}, 1e-5f, "left middle");
    // Without this the 1000 by 500 screen would carry over into later tests that count on the
    // default size.
    Screen::Reset();
}

TEST(Camera, ViewportLimitsThePixelRectangle) {
    World world;
    Camera& camera = world.CreateObject("Camera").AddComponent<Camera>();
    // Given as x, y, width and height in fractions of the screen: the right half of 540 pixels
    // starts at 270 and is 270 wide.
    camera.SetViewport({0.5f, 0, 0.5f, 1});
    EXPECT_EQ(camera.pixelRect(), Vec4(270, 0, 270, 960));
    // Pixel 405 lies 135 into that half, and 135 / 270 is 0.5.
    EXPECT_EQ(camera.ScreenToViewportPoint({405, 480}), Vec2(0.5f, 0.5f));
    ExpectNear(camera.ScreenPointToRay({405, 480}).direction, kForward, 1e-6f,
               "centre of the right half");
}

TEST(Camera, MainIsTheEnabledCameraWithTheLowestDepth) {
    World world;
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& overlay = world.CreateObject("Overlay").AddComponent<Camera>();
    overlay.SetDepth(5);
    Camera& scene = world.CreateObject("Scene").AddComponent<Camera>();
    scene.SetDepth(-1);
    Camera& tie = world.CreateObject("Tie").AddComponent<Camera>();
    tie.SetDepth(-1);
    // Two cameras share depth -1; the one created first wins.
    EXPECT_EQ(Camera::Main(), &scene);

    std::vector<Camera*> order;
    // This call gives the vector its capacity. The second one reuses it, which is what makes a
    // count of zero possible.
    Camera::GetAllCameras(order);
    EXPECT_EQ(order, (std::vector<Camera*>{&scene, &tie, &overlay}));
    {
        testing_support::AllocationScope scope;  // the renderer asks every frame
        Camera::GetAllCameras(order);
        EXPECT_EQ(scope.count(), 0u);
    }

    // Deactivating the object, disabling the component and destroying the object each take a
    // camera out of the choice, at once and without a frame being run.
    scene.sceneObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), &tie);
    tie.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &overlay);
    world.Destroy(overlay.sceneObject());
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST(Screen, RefusesSizesBelowOnePixel) {
    EXPECT_THROW(Screen::SetSize(0, 960), InvalidArgumentError);
    EXPECT_THROW(Screen::SetSize(540, -1), InvalidArgumentError);
    // A refused size leaves the earlier one in place, here the default.
    EXPECT_EQ(Screen::width(), Screen::kDefaultWidth);
    EXPECT_EQ(Screen::height(), Screen::kDefaultHeight);
}

}  // namespace
