// Materials, meshes, renderers and the frame the render system builds, on the null back end.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>

#include "engine/assets/DataFile.h"
#include "engine/core/Errors.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

// The three axes are compared one by one with an absolute tolerance of 1e-4. The checks are
// EXPECTs, so a wrong x still lets y and z report, and the test goes on after a mismatch.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Puts a cube renderer on a new object and gives it no material, so a test that needs a colour has
// to assign a shared material or call material() itself. The result is a reference to a component
// of an object in the world, so it must not be used once that world is gone.
MeshRenderer& AddCube(World& world, const char* name, Vec3 position) {
    SceneObject& object = world.CreateObject(name);
    object.transform().SetPosition(position);
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.SetPrimitive(PrimitiveType::Cube);
    return renderer;
}

// The camera sits at z = -10 and keeps its default rotation, from which it looks along +z: a cube
// at the origin is in view and one at z = -20 is behind it. Tests rely on this placement when they
// count what a camera sees.
Camera& AddCamera(World& world, const char* name, float depth, Color clear) {
    SceneObject& object = world.CreateObject(name);
    object.transform().SetPosition({0, 0, -10});
    auto& camera = object.AddComponent<Camera>();
    camera.SetDepth(depth);
    camera.SetClearColor(clear);
    return camera;
}

}  // namespace

TEST(Materials, OwnInstanceChangesLeaveTheSharedMaterialAlone) {
    World world;
    auto shared = Material::Create("Walker");
    shared->SetColor({1, 0, 0, 1});
    MeshRenderer& a = AddCube(world, "A", {0, 0, 0});
    MeshRenderer& b = AddCube(world, "B", {2, 0, 0});
    a.SetSharedMaterial(shared);
    b.SetSharedMaterial(shared);

    EXPECT_EQ(a.drawMaterial(), shared.get());  // no instance until asked for
    // This first call to material() makes the renderer's own copy, and the blue goes into that
    // copy. Had the call handed back the shared object, B would have turned blue as well.
    a.material()->SetColor({0, 0, 1, 1});
    EXPECT_NE(a.material(), shared);
    EXPECT_EQ(a.material()->name(), "Walker (Instance)");
    EXPECT_EQ(a.material(), a.material());  // made once
    EXPECT_EQ(a.drawMaterial(), a.material().get());
    EXPECT_EQ(shared->color(), (Color{1, 0, 0, 1}));
    // The copy takes over drawing but does not replace the shared reference, so drawMaterial() and
    // sharedMaterial() now differ for A, while B still draws with the shared one.
    EXPECT_EQ(a.sharedMaterial(), shared);
    EXPECT_EQ(b.drawMaterial(), shared.get());
}

TEST(Materials, RendererWithoutMaterialsGetsOneWhiteInstancePerSlot) {
    World world;
    MeshRenderer& renderer = AddCube(world, "A", {0, 0, 0});
    // Reading drawMaterial() makes nothing, so a renderer without materials reports null here. It
    // is materials() on the next line that fills the slot with an instance.
    EXPECT_EQ(renderer.drawMaterial(), nullptr);
    ASSERT_EQ(renderer.materials().size(), 1u);
    EXPECT_EQ(renderer.material()->color(), Color::White());

    MeshRenderer& two = AddCube(world, "B", {0, 0, 0});
    // The number of slots follows the list of shared materials: two entries give two instances, in
    // the same order, each named after its source.
    two.SetSharedMaterials({Material::Create("x"), Material::Create("y")});
    ASSERT_EQ(two.materials().size(), 2u);
    EXPECT_EQ(two.materials()[1]->name(), "y (Instance)");
}

TEST(Materials, NamedColoursKeywordsAndEmission) {
    Material material;
    EXPECT_EQ(material.color(), Color::White());
    // Reading a colour that was not set is no error. The emission colour comes back clear, which
    // is why HasColor exists to tell an absent colour from one that was set.
    EXPECT_EQ(material.GetColor("_EmissionColor"), Color::Clear());
    EXPECT_FALSE(material.HasColor("baseColor"));
    material.SetColor("baseColor", {0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(material.GetColor("baseColor"), (Color{0.5f, 0.5f, 0.5f, 1}));
    // The colour is stored at once, but emission() looks at the keyword first and reports clear
    // until that is enabled. Setting the colour alone therefore changes nothing that is drawn.
    material.SetColor(Material::kEmissionColor, {0, 1, 0, 1});
    EXPECT_EQ(material.emission(), Color::Clear()) << "no emission without its keyword";
    material.EnableKeyword(Material::kEmissionKeyword);
    // Enabling a keyword twice keeps one entry, so a single DisableKeyword is enough to switch it
    // off again.
    material.EnableKeyword(Material::kEmissionKeyword);
    EXPECT_EQ(material.keywords().size(), 1u);
    EXPECT_EQ(material.emission(), (Color{0, 1, 0, 1}));
    material.DisableKeyword(Material::kEmissionKeyword);
    EXPECT_FALSE(material.IsKeywordEnabled(Material::kEmissionKeyword));

    // The kit's spelling: keyword "EMISSION" with the colour "emissionColor".
    Material kit;
    kit.EnableKeyword("EMISSION");
    kit.SetColor("emissionColor", {0.2f, 0, 0, 1});
    EXPECT_EQ(kit.emission(), (Color{0.2f, 0, 0, 1}));

    material.SetTextureScale({3, 1});
    material.SetTextureOffset({0.5f, 0});
    // The clone has to carry the named colours as well as the texture settings, since the
    // per-renderer instances are expected to start out looking like their source.
    const auto copy = material.Clone();
    EXPECT_EQ(copy->textureScale(), (Vec2{3, 1}));
    EXPECT_EQ(copy->GetColor("baseColor"), material.GetColor("baseColor"));
}

// One row for each shape. The extents are half sizes, so a cube of side 1 has 0.5 on each axis,
// and coarseShadow tells whether the mesh must come with a separate, simpler shadow caster.
struct PrimitiveCase {
    const char* name;
    PrimitiveType type;
    Vec3 extents;
    bool coarseShadow;
};

class Primitives : public ::testing::TestWithParam<PrimitiveCase> {};

// Compares the direction given by each triangle's winding with the stored vertex normals. If the
// two disagreed, a shape would be lit from one side and culled from the other.
TEST_P(Primitives, HaveTheirSizeAndTrianglesFacingTheirNormals) {
    const auto mesh = Mesh::Primitive(GetParam().type);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh, Mesh::Primitive(GetParam().type)) << "primitives are shared";
    ExpectNear(mesh->bounds().center, {0, 0, 0}, "centre");
    ExpectNear(mesh->bounds().extents, GetParam().extents, "extents");
    // These size checks are ASSERTs because the loop below uses the same index for positions and
    // normals; a shorter normal list would be read past its end.
    ASSERT_EQ(mesh->normals().size(), mesh->positions().size());
    ASSERT_EQ(mesh->uvs().size(), mesh->positions().size());
    ASSERT_FALSE(mesh->indices().empty());
    const auto& p = mesh->positions();
    const auto& n = mesh->normals();
    const auto& idx = mesh->indices();
    for (std::size_t i = 0; i < idx.size(); i += 3) {
        // The cross product of two edges points to the side from which the corners run
        // counter-clockwise. For (0,0,0), (1,0,0), (0,1,0) it is (1,0,0) x (0,1,0) = (0,0,1).
        const Vec3 face = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
        // The length of the cross product is twice the triangle's area. With no area there is no
        // direction, and the dot product would be about 0 and fail the strict comparison below.
        if (glm::length(face) < 1e-7f) continue;  // degenerate triangles at the poles
        // The sum of the corner normals is not normalised, because only the sign of the dot
        // product matters. On round shapes the three differ, and their sum stands for the middle
        // of the triangle.
        const Vec3 normal = n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]];
        ASSERT_GT(glm::dot(face, normal), 0.f)
            << "triangle " << i / 3 << " faces away from its normals";
    }
    // The round ones cast their shadows with a coarser mesh of the same size.
    const auto& caster = mesh->shadowCaster();
    EXPECT_EQ(caster != nullptr, GetParam().coarseShadow);
    // Shapes without a coarse caster end here, since what follows would dereference null.
    if (!caster) return;
    // Index counts stand in for triangle counts, as both have three indices to a triangle. The
    // extents check below matters just as much: a caster of another size would give a shadow that
    // does not fit its object.
    EXPECT_LE(caster->indices().size() * 2, mesh->indices().size())
        << "half the triangles or fewer";
    ExpectNear(caster->bounds().center, {0, 0, 0}, "caster's centre");
    ExpectNear(caster->bounds().extents, GetParam().extents, "caster's extents");
}

// The plane is 10 by 10 and lies flat in x and z, while the quad is 1 by 1 and stands in x and y.
// Capsule and cylinder are 2 high. The function at the end turns the name into part of the test's
// name, so names must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Primitives,
    ::testing::Values(PrimitiveCase{"Cube", PrimitiveType::Cube, {0.5f, 0.5f, 0.5f}, false},
                      PrimitiveCase{"Plane", PrimitiveType::Plane, {5, 0, 5}, false},
                      PrimitiveCase{"Quad", PrimitiveType::Quad, {0.5f, 0.5f, 0}, false},
                      PrimitiveCase{"Sphere", PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}, true},
                      PrimitiveCase{"Capsule", PrimitiveType::Capsule, {0.5f, 1, 0.5f}, true},
                      PrimitiveCase{"Cylinder", PrimitiveType::Cylinder, {0.5f, 1, 0.5f}, true}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& row) { return std::string(row.param.name); });

TEST(Meshes, RefuseBrokenGeometryAndNameTheRule) {
    Mesh mesh;
    // Each call breaks one rule. Two indices do not make a triangle; index 1 is past a single
    // position; two normals do not match one position.
    EXPECT_THROW(mesh.SetGeometry({{0, 0, 0}}, {}, {}, {0, 0}), InvalidArgumentError);
    EXPECT_THROW(mesh.SetGeometry({{0, 0, 0}}, {}, {}, {0, 0, 1}), InvalidArgumentError);
    EXPECT_THROW(mesh.SetGeometry({{0, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {}, {}),
                 InvalidArgumentError);
    // EXPECT_THROW cannot look at the message, so it is caught by hand. The text gives the place
    // in the index list first and then its value: entry 2 holds 7, with 2 positions to choose
    // from.
    try {
        mesh.SetGeometry({{0, 0, 0}, {1, 0, 0}}, {}, {}, {0, 1, 7});
        FAIL();
    } catch (const InvalidArgumentError& error) {
        EXPECT_STREQ(error.what(), "Mesh::SetGeometry: index 2 is 7, past the 2 positions");
    }
    // Read after the refused calls and before one that succeeds. A revision that stayed the same
    // after new geometry would leave its users no sign that their copy is out of date.
    const auto revision = mesh.revision();
    mesh.SetGeometry({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {0, 1, 2});
    EXPECT_GT(mesh.revision(), revision);
    // No normals were passed in, so they come from the winding: edges (1,0,0) and (0,1,0) give +z.
    mesh.RecalculateNormals();
    ExpectNear(mesh.normals()[0], {0, 0, 1}, "normal");
}

TEST(RendererBounds, FollowTheWorldTransform) {
    World world;
    MeshRenderer& cube = AddCube(world, "Cube", {1, 2, 3});
    // The scale makes the half sizes (1, 0.5, 0.5). A quarter turn about y then swaps x and z, so
    // the box aligned to the world's axes is (0.5, 0.5, 1).
    cube.transform().SetLocalScale({2, 1, 1});
    cube.transform().SetEulerAngles({0, 90, 0});  // the long side turns onto z
    ExpectNear(cube.bounds().center, {1, 2, 3}, "cube centre");
    ExpectNear(cube.bounds().extents, {0.5f, 0.5f, 1}, "cube extents");

    // A renderer without a mesh must still answer with an empty box instead of dereferencing null.
    MeshRenderer& empty = world.CreateObject("Empty").AddComponent<MeshRenderer>();
    ExpectNear(empty.bounds().extents, {0, 0, 0}, "no mesh");

    SceneObject& spriteObject = world.CreateObject("Sprite");
    spriteObject.transform().SetPosition({10, 0, 0});
    auto& sprite = spriteObject.AddComponent<SpriteRenderer>();
    auto texture =
        std::make_shared<Texture>(200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255));
    // At 100 pixels per unit the 200 by 100 image measures 2 by 1 units. A pivot of (0, 0) puts
    // its corner on the object at x = 10, so the centre is half a size further: (10 + 1, 0 + 0.5).
    sprite.SetSprite(std::make_shared<Sprite>(texture, Rect{0, 0, 200, 100}, Vec2{0, 0}, 100.f));
    ExpectNear(sprite.bounds().center, {11, 0.5f, 0}, "sprite centre (pivot at its corner)");
    ExpectNear(sprite.bounds().extents, {1, 0.5f, 0}, "sprite extents");

    auto& line = world.CreateObject("Line").AddComponent<LineRenderer>();
    const Vec3 points[] = {{0, 0, 0}, {4, 0, 0}};
    line.SetPositions(points);
    // The line is wide at its start and narrow at its end, and the wider value counts: half of 1
    // is 0.5. The box grows by that on all three axes, so x goes from 2 to 2.5 and y and z from 0
    // to 0.5.
    line.SetWidth(1, 0.5f);
    ExpectNear(line.bounds().center, {2, 0, 0}, "line centre");
    ExpectNear(line.bounds().extents, {2.5f, 0.5f, 0.5f}, "line extents grow by half the width");
}

TEST(LineRenderers, CheckIndicesAndPointsInObjectSpace) {
    World world;
    SceneObject& object = world.CreateObject("Line");
    object.transform().SetPosition({0, 5, 0});
    auto& line = object.AddComponent<LineRenderer>();
    // With a count of 2 the valid indices are 0 and 1, so the call with 2 below is the first one
    // past the end. Setting a point does not lengthen the line; SetPositionCount must come first.
    line.SetPositionCount(2);
    line.SetPosition(1, {1, 0, 0});
    EXPECT_THROW(line.SetPosition(2, {}), IndexOutOfRangeError);
    EXPECT_THROW((void)line.GetPosition(-1), IndexOutOfRangeError);
    EXPECT_THROW(line.SetPositionCount(-1), InvalidArgumentError);
    line.SetPositionCount(3);
    EXPECT_EQ(line.GetPosition(2), (Vec3{1, 0, 0})) << "growing copies the last point";
    ExpectNear(line.WorldPosition(1), {1, 0, 0}, "world space");
    // The stored points do not change with this switch, only how they are read. Point 1 is (1,0,0)
    // on its own, and the object's place at y = 5 is added once the points count as object space.
    line.SetUseWorldSpace(false);
    ExpectNear(line.WorldPosition(1), {1, 5, 0}, "object space");
}

TEST(ParticleSystems, EmitAgeAndStop) {
    World world;
    SceneObject& root = world.CreateObject("Burst");
    auto& system = root.AddComponent<ParticleSystem>();
    auto& child = world.CreateObject("Sparks", &root.transform()).AddComponent<ParticleSystem>();
    system.SetBurstCount(5);
    system.SetEmissionRate(10);
    // The lower and upper limit are equal, so the lifetime is not random and the particle counts
    // below are exact.
    system.SetStartLifetime({0.5f, 0.5f});
    system.SetStartRotation(0.2f, 0.4f);
    system.SetLooping(false);
    system.SetDuration(1);

    system.Play();
    EXPECT_TRUE(system.isPlaying());
    EXPECT_TRUE(child.isPlaying()) << "playing includes the children";
    EXPECT_EQ(system.particleCount(), 5);
    for (const Particle& p : system.particles()) {
        EXPECT_GE(p.rotation, 0.2f);
        EXPECT_LE(p.rotation, 0.4f);
    }
    system.Simulate(0.3f);  // three more at 10 per second
    EXPECT_EQ(system.particleCount(), 8);
    // At 0.6 s the five burst particles are past their 0.5 s and go, and three new ones arrive: 8
    // - 5 + 3 = 6.
    system.Simulate(0.3f);  // the burst dies at 0.5 s
    EXPECT_EQ(system.particleCount(), 6);
    // The time reaches 1.1 s, past the duration of 1. Stopping ends the emission but leaves the
    // particles that are still in the air, so isPlaying() is false while isAlive() stays true
    // until they have aged out.
    system.Simulate(0.5f);  // the cycle ends: a non-looping system stops
    EXPECT_FALSE(system.isPlaying());
    EXPECT_TRUE(system.isAlive());
    system.Simulate(1.f);
    EXPECT_EQ(system.particleCount(), 0);
    EXPECT_FALSE(system.isAlive());

    // The burst is still set to 5, so the limit of 3 is what decides the count.
    system.SetMaxParticles(3);
    system.Play(false);
    EXPECT_EQ(system.particleCount(), 3) << "the pool caps the burst";
    // After this call the particles are gone at once instead of living out their time, and the
    // child that Play() had started is no longer playing.
    system.Stop(true, true);
    EXPECT_EQ(system.particleCount(), 0);
    EXPECT_FALSE(child.isPlaying());
}

TEST(ParticleSystems, PlayWhilePlayingGoesOnButRestartBurstsAgainFromTheNewPlace) {
    World world;
    SceneObject& root = world.CreateObject("Burst");
    auto& system = root.AddComponent<ParticleSystem>();
    auto& child = world.CreateObject("Sparks", &root.transform()).AddComponent<ParticleSystem>();
    for (ParticleSystem* s : {&system, &child}) {
        s->SetBurstCount(4);
        s->SetEmissionRate(0);
        // Without speed a particle stays where it was emitted, so its position tells later which
        // burst it came from. The emission rate of 0 leaves the bursts as the sole source of
        // particles.
        s->SetStartSpeed({0, 0});
    }
    system.Play();
    system.Simulate(0.25f);
    root.transform().SetPosition({5, 0, 0});
    system.Play();
    EXPECT_EQ(system.particleCount(), 4) << "a play while playing is ignored";
    EXPECT_FLOAT_EQ(system.time(), 0.25f);

    // Restart sets the time back and bursts again but does not clear the pool: 4 old particles and
    // 4 new ones make 8. Had the Play() above burst too, there would be 12.
    system.Restart();
    EXPECT_FLOAT_EQ(system.time(), 0.f);
    EXPECT_EQ(system.particleCount(), 8) << "the old burst lives on beside the new one";
    EXPECT_EQ(child.particleCount(), 8) << "children restart too";
    int atNewPlace = 0;
    // Each comparison adds 0 or 1. The exact float comparison works because these particles do not
    // move. The old four stay at the place of the first burst although their object has moved on.
    for (const Particle& p : system.particles()) atNewPlace += p.position.x == 5.f;
    EXPECT_EQ(atNewPlace, 4);
}

TEST(RenderFrames, CamerasInDepthOrderWithTheirOwnRenderers) {
    World world;
    Layers::Define(9, "RenderTestHidden");
    Camera& front = AddCamera(world, "Front", 1, {0, 1, 0, 1});
    AddCamera(world, "Back", -1, {0, 0, 1, 1});
    // The complement of one layer's bit: this camera sees everything except layer 9, while the
    // other keeps its default mask and sees that layer too.
    front.SetCullingMask(~Layers::Mask({"RenderTestHidden"}));
    world.CreateObject("Sun").AddComponent<Light>();

    MeshRenderer& red = AddCube(world, "Red", {0, 0, 0});
    red.material()->SetColor({1, 0, 0, 1});
    MeshRenderer& hidden = AddCube(world, "Hidden", {1, 0, 0});
    hidden.sceneObject().SetLayer(9);
    MeshRenderer& glass = AddCube(world, "Glass", {0, 0, 5});
    // An alpha below 1 is what makes this cube transparent. It is checked later by its place at
    // the end of the pass.
    glass.material()->SetColor({1, 1, 1, 0.5f});
    MeshRenderer& off = AddCube(world, "Off", {0, 0, 0});
    off.SetEnabled(false);
    MeshRenderer& inactive = AddCube(world, "Inactive", {0, 0, 0});
    inactive.sceneObject().SetActive(false);
    // Enabled and active, yet not to be drawn: this cube is far to the side of the view and the
    // next one is behind the camera, so both have to be dropped by the view test.
    AddCube(world, "OutOfView", {1000, 0, 0});
    AddCube(world, "Behind", {0, 0, -20});

    world.RunFrame(1.f / 60);
    const RenderFrame& frame = world.System<RenderSystem>().lastFrame();
    EXPECT_EQ(frame.width, Screen::width());
    ASSERT_EQ(frame.cameras.size(), 2u);
    // The camera with depth -1 was added second, so the order here comes from the depth and not
    // from creation.
    EXPECT_EQ(frame.cameras[0].clearColor, (Color{0, 0, 1, 1})) << "the lower depth draws first";
    EXPECT_EQ(frame.cameras[1].clearColor, (Color{0, 1, 0, 1}));
    EXPECT_NE(frame.cameras[0].lightColor, Color::Black());

    const CameraPass& back = frame.cameras[0];
    // The passes share one mesh list, and each pass names its part of it by a first index and a
    // count. This is an ASSERT because the lines below read entries firstMesh to firstMesh + 2.
    ASSERT_EQ(back.meshCount, 3u)
        << "red, hidden and glass; not the disabled, inactive or unseen ones";
    EXPECT_EQ(frame.meshes[back.firstMesh].color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(frame.meshes[back.firstMesh + 2].transparent) << "transparent after opaque";
    const CameraPass& top = frame.cameras[1];
    // The same cubes as for the other camera minus the one on layer 9, which leaves red and glass.
    EXPECT_EQ(top.meshCount, 2u) << "the culling mask leaves out the hidden layer";
}

TEST(RenderFrames, FlatRenderersBecomeTrianglesSortedByOrder) {
    World world;
    AddCamera(world, "Camera", 0, Color::Black());
    // 4 by 4 pixels of 4 bytes each make the 64 bytes.
    auto texture = std::make_shared<Texture>(4, 4, std::vector<std::uint8_t>(64, 255));
    auto& sprite = world.CreateObject("Sprite").AddComponent<SpriteRenderer>();
    sprite.SetSprite(Sprite::FromTexture(texture, 4));
    sprite.SetColor({1, 0, 0, 1});
    sprite.SetSortingOrder(2);
    auto& line = world.CreateObject("Line").AddComponent<LineRenderer>();
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    line.SetPositions(points);
    auto& particles = world.CreateObject("Particles").AddComponent<ParticleSystem>();
    particles.SetBurstCount(4);
    particles.SetEmissionRate(0);
    particles.Play();

    world.RunFrame(1.f / 60);
    const RenderFrame& frame = world.System<RenderSystem>().lastFrame();
    ASSERT_EQ(frame.cameras.size(), 1u);
    const CameraPass& pass = frame.cameras[0];
    std::uint32_t vertices = 0;
    // Neighbours may share a batch, so the number of batches is not checked, just the sum of their
    // vertices. Every quad is two triangles, or six vertices: 12 + 24 + 6 = 42.
    for (std::uint32_t i = pass.firstBatch; i < pass.firstBatch + pass.batchCount; ++i) {
        vertices += frame.worldBatches[i].vertexCount;
    }
    EXPECT_EQ(vertices, 2 * 6 + 4 * 6 + 6u) << "two line segments, four particles, one sprite";
    // Batches are drawn in list order, so the last one ends up on top. The sprite was created
    // first, which shows that its sorting order of 2 decided this.
    const VertexBatch& last = frame.worldBatches[pass.firstBatch + pass.batchCount - 1];
    EXPECT_EQ(last.texture, texture.get()) << "the sprite has the highest sorting order";
    EXPECT_EQ(frame.vertices[last.firstVertex].color, (Color{1, 0, 0, 1}));
}

// A sprite that draws over the canvases leaves the world's batches and joins the overlay after
// what the canvases drew and before what goes over the immediate-mode screens, at the pixels its
// camera sees it at.
TEST(RenderFrames, RenderersOverCanvasesJoinTheOverlayBelowTheImmediateScreens) {
    World world;
    AddCamera(world, "Camera", 0, Color::Black());
    auto texture = std::make_shared<Texture>(4, 4, std::vector<std::uint8_t>(64, 255));
    auto& sprite = world.CreateObject("Sprite").AddComponent<SpriteRenderer>();
    sprite.SetSprite(Sprite::FromTexture(texture, 4));  // one unit wide, at the view's centre
    sprite.SetDrawOverCanvases(true);
    auto& render = world.System<RenderSystem>();
    // A canvas's quad, then one drawn over the immediate-mode screens.
    render.AddOverlay(0, [](RenderFrame& frame) {
        // Adds two batches and, before the second, marks where the part over the immediate-mode
        // screens begins. At that time the list holds one batch, so the mark is 1; the sprite is
        // later put in at that place and must push the mark to 2.
        for (int i = 0; i < 2; ++i) {
            if (i == 1)
                frame.firstBatchOverImmediateGui =
                    static_cast<std::uint32_t>(frame.overlayBatches.size());
            // The start index has to be taken before the resize, or the batch would point past its
            // own six vertices.
            const auto first = static_cast<std::uint32_t>(frame.vertices.size());
            frame.vertices.resize(frame.vertices.size() + 6);
            frame.overlayBatches.push_back({nullptr, first, 6});
        }
    });

    world.RunFrame(1.f / 60);
    const RenderFrame& frame = render.lastFrame();
    ASSERT_EQ(frame.cameras.size(), 1u);
    EXPECT_EQ(frame.cameras[0].batchCount, 0u) << "not drawn in the world";
    ASSERT_EQ(frame.overlayBatches.size(), 3u);
    EXPECT_EQ(frame.firstBatchOverImmediateGui, 2u);
    // The order is the canvas's quad at 0, the sprite at 1 and the quad over the screens at 2.
    const VertexBatch& over = frame.overlayBatches[1];
    EXPECT_EQ(over.texture, texture.get());
    ASSERT_EQ(over.vertexCount, 6u);
    // Each limit starts at the far end of the other's range, so the first vertex replaces both and
    // the loop needs no special case.
    Vec2 low(1e9f), high(-1e9f);
    for (std::uint32_t i = over.firstVertex; i < over.firstVertex + over.vertexCount; ++i) {
        low = glm::min(low, Vec2(frame.vertices[i].position));
        high = glm::max(high, Vec2(frame.vertices[i].position));
    }
    const Vec2 centre(static_cast<float>(frame.width) / 2, static_cast<float>(frame.height) / 2);
    ExpectNear(Vec3((low + high) / 2.f, 0), Vec3(centre, 0), "on the view's centre");
    // The sprite is one unit wide in the world. A width above 10 shows that its corners went
    // through the camera's projection and were not copied over as world positions.
    EXPECT_GT(high.x - low.x, 10.f) << "in pixels";
    EXPECT_LT(high.x - low.x, static_cast<float>(frame.width));
}

TEST(Screenshots, NeedABackEndWithPixels) {
    World world;
    LogCapture log;
    world.RunFrame(1.f / 60);
    // The failure comes back as false and as a logged error with the path in it, not as an
    // exception, so the capture has to exist before the call.
    EXPECT_FALSE(world.System<RenderSystem>().SaveScreenshot("/tmp/never-written.png"));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "screenshot '/tmp/never-written.png': the null render back end"));
}

TEST(DataFiles, TemplatesReferToImagesAsSpritesAndToMaterialResources) {
    // The template below names its components by string, so the render types have to be registered
    // before it is read.
    RegisterRenderTypes();
    testing_support::TempDirectory root;
    std::filesystem::create_directories(root.path() / "Sprites");
    std::filesystem::create_directories(root.path() / "Materials");
    const std::uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255,
                                            255, 0, 0, 255, 255, 0, 0, 255};
    // The last argument is the length of a row in bytes: 2 pixels of 4 bytes make 8.
    ASSERT_TRUE(
        stbi_write_png((root.path() / "Sprites/cell.png").string().c_str(), 2, 2, 4, pixels, 8));
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before anything loads it.
    std::ofstream(root.path() / "Materials/glow.json")
        << R"({"type": "Material", "fields": {"_color": [0, 0, 1], "_keywords": ["_EMISSION"],
              "_colors": [{"name": "_EmissionColor", "value": [0.5, 0, 0]}], "_textureScale": [4, 1]}})";
    Resources::SetRoot(root.path());

    World world;
    // The references carry no file extension: "Sprites/cell" finds the png and "Materials/glow"
    // the json. Colours may be a hex string or three numbers, and alpha then becomes 1, so [0, 0,
    // 1] reads back as (0, 0, 1, 1).
    SceneObject& piece = DataFile::ReadTemplate(world, R"({"name": "Piece", "components": [
        {"type": "SpriteRenderer", "fields": {"_sprite": "Sprites/cell", "_color": "#00FF00"}},
        {"type": "MeshRenderer", "fields": {"_primitive": 1, "_sharedMaterials": ["Materials/glow"]}}],
        "children": [{"name": "Twin", "components": [{"type": "SpriteRenderer", "fields": {"_sprite": "Sprites/cell"}}]}]})",
                                                "Templates/piece.json");
    const auto* sprite = piece.GetComponent<SpriteRenderer>();
    ASSERT_TRUE(sprite->sprite());
    EXPECT_EQ(sprite->sprite()->nativeSize(), (Vec2{2, 2}));
    EXPECT_EQ(sprite->sprite()->texture()->pixels()[0], 255);
    EXPECT_EQ(sprite->color(), (Color{0, 1, 0, 1}));
    const auto* twin = piece.transform().GetChild(0).sceneObject().GetComponent<SpriteRenderer>();
    // This compares pointers, not contents. The child and the direct load below must both get the
    // sprite that the first reference made.
    EXPECT_EQ(twin->sprite(), sprite->sprite()) << "one image gives one shared sprite";
    EXPECT_EQ(Sprite::Load("Sprites/cell"), sprite->sprite());

    const auto* mesh = piece.GetComponent<MeshRenderer>();
    EXPECT_EQ(mesh->primitive(), PrimitiveType::Cube);
    const Material* glow = mesh->drawMaterial();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->color(), (Color{0, 0, 1, 1}));
    EXPECT_EQ(glow->emission(), (Color{0.5f, 0, 0, 1}));
    EXPECT_EQ(glow->textureScale(), (Vec2{4, 1}));

    LogCapture log;
    EXPECT_EQ(Sprite::Load("Sprites/missing"), nullptr);
    // The resource root and the loaded resources belong to the process, not to this world. They
    // are reset so that later tests do not look in a directory that is deleted when this test
    // ends.
    Resources::UnloadAll();
    Resources::SetRoot({});
}

TEST(RenderFrames, SteadyFramesAllocateNothing) {
    World world;
    AddCamera(world, "Camera", 0, Color::Black());
    world.CreateObject("Sun").AddComponent<Light>();
    // Half-transparent cubes at different places, so the frames measured below include the work on
    // transparent meshes.
    for (int i = 0; i < 50; ++i)
        AddCube(world, "Cube", {static_cast<float>(i), 0, 0}).material()->SetColor({1, 0, 0, 0.5f});
    auto texture = std::make_shared<Texture>(4, 4, std::vector<std::uint8_t>(64, 255));
    world.CreateObject("Sprite").AddComponent<SpriteRenderer>().SetSprite(
        Sprite::FromTexture(texture));
    auto& line = world.CreateObject("Line").AddComponent<LineRenderer>();
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    line.SetPositions(points);
    auto& particles = world.CreateObject("Particles").AddComponent<ParticleSystem>();
    particles.SetEmissionRate(100);
    particles.Play();
    for (int i = 0; i < 120; ++i) world.RunFrame(1.f / 60);  // pools and lists reach their size

    // Counting starts after two seconds of frames, when the lists have reached their size.
    // Anything that allocates between here and the check would be counted as well.
    testing_support::AllocationScope scope;
    for (int i = 0; i < 60; ++i) world.RunFrame(1.f / 60);
    EXPECT_EQ(scope.count(), 0u);
    // Shows that the particles were still being emitted and drawn, so that zero allocations is not
    // the result of an empty scene.
    EXPECT_GT(particles.particleCount(), 50);
}

TEST(DebugLines, ShowForTheirTimeThenGo) {
    World world;
    AddCamera(world, "Camera", 0, Color::Black());
    auto& system = world.System<RenderSystem>();
    // The world holds no other renderer, so the vertices in its batches all come from debug lines,
    // six to a line.
    auto debugVertices = [&] {
        const RenderFrame& frame = system.lastFrame();
        std::uint32_t count = 0;
        for (const VertexBatch& batch : frame.worldBatches) count += batch.vertexCount;
        return count;
    };
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1}, 0.5f);
    DebugDraw::Line({0, 0, 0}, {0, 1, 0});  // this frame only
    world.RunFrame(1.f / 60);
    EXPECT_EQ(debugVertices(), 12u);
    // The line without a duration was drawn in this frame and is already dropped from the list,
    // while the other has most of its 0.5 s left.
    EXPECT_EQ(system.debugLineCount(), 1u);
    // After 21 frames about 0.35 s have passed, which is less than 0.5, so one line remains. The
    // next 20 bring it to about 0.68 s and the line is gone.
    for (int i = 0; i < 20; ++i) world.RunFrame(1.f / 60);
    EXPECT_EQ(debugVertices(), 6u);
    for (int i = 0; i < 20; ++i) world.RunFrame(1.f / 60);
    EXPECT_EQ(debugVertices(), 0u);
    EXPECT_EQ(system.debugLineCount(), 0u);
}
