/*
 * Turns the registered renderers, lights, debug lines and overlays into one RenderFrame per frame
 * step and submits it to the back end. Render steps the particles, builds a culled and sorted pass
 * for each camera, runs the overlay builders and last projects the renderers that draw over
 * canvases, which needs the finished passes. Flat geometry shares a single vertex list that
 * batches address by range, so vertices must be appended in the order their batches are. DebugDraw
 * and Gizmos feed the debug lines that the passes draw.
 */
#include "engine/render/RenderSystem.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/assets/Resources.h"
#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/core/Plane.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {
namespace {

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Vec4 ScaleOffset(const Material* material) {
    // Scale sits in x and y, offset in z and w; without a material the texture coordinates pass
    // through unchanged.
    if (!material) return {1, 1, 0, 0};
    return {material->textureScale(), material->textureOffset()};
}

const Texture* TextureOf(const Material* material) {
    return material ? material->mainTexture().get() : nullptr;
}

// Appends a batch for `texture`, or extends the last one when it draws with the same texture.
void AppendTriangles(std::vector<VertexBatch>& batches, std::uint32_t& batchCount,
                     const Texture* texture, std::uint32_t firstVertex, std::uint32_t vertexCount) {
    // The list is shared by all cameras while the count belongs to one pass, so a count of 0 stops
    // a pass from extending the previous camera's batch. Ranges must also touch: a batch of
    // vertices 0 to 5 followed by six more from 6 becomes one batch of twelve.
    if (batchCount > 0 && batches.back().texture == texture &&
        batches.back().firstVertex + batches.back().vertexCount == firstVertex) {
        batches.back().vertexCount += vertexCount;
        return;
    }
    batches.push_back({texture, firstVertex, vertexCount});
    ++batchCount;
}

// What particles draw with when their material has no texture: a disc with a soft edge.
const Texture* SoftDisc() {
    static const std::shared_ptr<Texture> disc = [] {
        constexpr int kSize = 32;
        // Colour stays white and only alpha is written below, so the particle's own colour tints
        // the disc.
        std::vector<std::uint8_t> pixels(kSize * kSize * 4, 255);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
                const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
                // Alpha is full up to a radius of 0.75 and falls to 0 at 1; a radius of 0.875
                // gives 0.5, stored as 127.
                const float edge = std::clamp((1.f - std::sqrt(dx * dx + dy * dy)) * 4.f, 0.f, 1.f);
                pixels[static_cast<std::size_t>((y * kSize + x) * 4 + 3)] =
                    static_cast<std::uint8_t>(edge * 255);
            }
        }
        auto texture = std::make_shared<Texture>(kSize, kSize, std::move(pixels));
        texture->SetWrap(TextureWrap::Clamp);
        return texture;
    }();
    return disc.get();
}

// World to the light's clip space, a box around `box` seen along `direction`, every part of the
// box inside it.
Mat4 LightViewProjection(Vec3 direction, const Bounds& box) {
    const Vec3 along = glm::normalize(direction);
    // A nearly vertical light would be parallel to the y axis and leave lookAt without a usable
    // sideways direction, so z serves as up there.
    const Vec3 up = std::abs(along.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // The length of the extents is half the box's diagonal, so the eye stands outside the box
    // whatever the direction: extents (3, 4, 0) put it 6 units from the centre.
    const float reach = glm::length(box.extents) + 1.f;
    const Mat4 view = glm::lookAt(box.center - along * reach, box.center, up);
    Vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    // The three low bits of i choose the sign on each axis; i = 5 is the corner at +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner =
            box.center + box.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const Vec3 seen = Vec3(view * Vec4(corner, 1));
        low = glm::min(low, seen);
        high = glm::max(high, seen);
    }
    // A margin keeps the filter's outer taps on the map.
    constexpr float kMargin = 0.25f;
    // The view looks down -z, so the nearest point has the highest z and both depths change sign:
    // z from -11 to -1 gives a near plane of 0.75 and a far plane of 11.25.
    return glm::ortho(low.x - kMargin, high.x + kMargin, low.y - kMargin, high.y + kMargin,
                      -high.z - kMargin, -low.z + kMargin) *
           view;
}

void PushQuad(std::vector<Vertex>& out, const Vec3 (&p)[4], const Vec2 (&uv)[4],
              const Color (&c)[4]) {
    // Corners come in order around the quad and are split along the diagonal from 0 to 2. Shared
    // corners are written twice because batches are plain triangle lists without indices.
    constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (const int i : kOrder) out.push_back({p[i], uv[i], c[i]});
}

}  // namespace

RenderSystem::RenderSystem(World& world)
    : _world(world), _backend(std::make_unique<NullRenderBackend>()) {
    // The step keeps `this`, so the system must stay alive and at its address while the world runs
    // frames.
    world.AddFrameStep(FramePhase::Render, [this] { Render(); });
}

RenderSystem::~RenderSystem() = default;

void RenderSystem::SetBackend(std::unique_ptr<RenderBackend> backend) {
    // Passing null restores the null back end, so the other methods can use _backend without a
    // check.
    _backend = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
}

int RenderSystem::AddOverlay(int order, OverlayBuilder builder) {
    const int id = _nextOverlayId++;
    _overlays.push_back({id, order, std::move(builder)});
    // A stable sort keeps overlays of equal order in the order they were added, and later ones
    // draw over earlier ones where the builders append their batches. The id, not the index,
    // identifies an overlay because indices shift here.
    std::stable_sort(_overlays.begin(), _overlays.end(),
                     [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    return id;
}

void RenderSystem::RemoveOverlay(int id) {
    std::erase_if(_overlays, [id](const Overlay& overlay) { return overlay.id == id; });
}

void RenderSystem::Register(Renderer& renderer) {
    // Registering twice must not draw a renderer twice. Particle systems also go into a list of
    // their own, so that Render can step them without casting every renderer.
    if (std::find(_renderers.begin(), _renderers.end(), &renderer) != _renderers.end()) return;
    _renderers.push_back(&renderer);
    if (auto* particles = dynamic_cast<ParticleSystem*>(&renderer))
        _particleSystems.push_back(particles);
}

void RenderSystem::Unregister(Renderer& renderer) {
    std::erase(_renderers, &renderer);
    std::erase(_particleSystems, dynamic_cast<ParticleSystem*>(&renderer));
}

void RenderSystem::Register(Light& light) {
    if (std::find(_lights.begin(), _lights.end(), &light) == _lights.end())
        _lights.push_back(&light);
}

void RenderSystem::Unregister(Light& light) {
    std::erase(_lights, &light);
}

Light* RenderSystem::mainLight() const noexcept {
    // The earliest registered light that is active wins; intensity plays no part in the choice.
    for (Light* light : _lights) {
        if (light->isActiveAndEnabled()) return light;
    }
    return nullptr;
}

void RenderSystem::Render() {
    _frame.Clear();
    const IVec2 size = _backend->targetSize();
    _frame.width = size.x;
    _frame.height = size.y;
    const float delta = _world.time().deltaTime;
    // Stepping happens once per frame, before the passes, so that every camera sees the same
    // particles, and it happens even when nobody looks at the frames.
    for (ParticleSystem* system : _particleSystems) system->Simulate(delta);
    // The drawer runs before the passes are built so that the lines it adds appear in this frame.
    if (_gizmoDrawer) GuardedCall(nullptr, _gizmoDrawer);
    const bool drawn = _backend->looksAtFrames();
    if (drawn) BuildCameraPasses();
    // Builders may add or remove overlays (a screen closing itself): walk a snapshot by index.
    for (std::size_t i = 0; i < _overlays.size(); ++i) _overlays[i].builder(_frame);
    if (drawn) AppendOverCanvases();
    _backend->Submit(_frame);
    ++_framesRendered;
    const double now = _world.time().time;
    // Expiry comes after the submit, so a line given 0 seconds is still drawn once: added at time
    // 2.0 it has until = 2.0, goes into the frame and is removed here.
    std::erase_if(_debugLines, [now](const DebugLine& line) { return line.until <= now; });
}

void RenderSystem::BuildCameraPasses() {
    Camera::GetAllCameras(_camerasInternal);
    // The items hold raw renderer pointers and pass indices that are valid for one frame only, so
    // the list is emptied before new passes are made.
    _overCanvasesInternal.clear();
    const Light* light = mainLight();
    for (const Camera* camera : _camerasInternal) {
        CameraPass pass;
        pass.view = camera->viewMatrix();
        pass.projection = camera->projectionMatrix();
        pass.clearColor = camera->clearColor();
        const Vec4 fraction = camera->viewport();
        // The camera gives fractions of the target: (0.5, 0, 0.5, 1) on 1920 x 1080 becomes x 960,
        // y 0, width 960, height 1080.
        pass.viewport = {fraction.x * static_cast<float>(_frame.width),
                         fraction.y * static_cast<float>(_frame.height),
                         fraction.z * static_cast<float>(_frame.width),
                         fraction.w * static_cast<float>(_frame.height)};
        pass.ambient = _ambient;
        pass.ambientGround = _ambientGround;
        pass.skyGradient = _skyGradient;
        pass.skyTop = _skyTop;
        pass.skyBottom = _skyBottom;
        if (light) {
            pass.lightDirection = light->direction();
            pass.lightColor = light->color() * light->intensity();
            // Intensity is meant for the colour channels, so alpha is set to 1 whatever the
            // product made of it.
            pass.lightColor.a = 1;
            pass.shadows = light->shadows() && light->shadowStrength() > 0;
            pass.shadowStrength = light->shadowStrength();
        }
        // Collects the boxes of the opaque meshes this camera sees; it stays empty when there are
        // none, which turns shadows off below.
        std::optional<Bounds> opaqueBox;
        const auto mask = static_cast<std::uint32_t>(camera->cullingMask());
        const Transform& eye = camera->transform();
        const Vec3 eyePosition = eye.position();
        const Vec3 eyeRight = eye.right(), eyeUp = eye.up(), eyeForward = eye.forward();

        pass.firstMesh = static_cast<std::uint32_t>(_frame.meshes.size());
        _sortInternal.clear();
        const std::array<Plane, 6> planes = camera->FrustumPlanes();
        for (Renderer* renderer : _renderers) {
            if (!renderer->isActiveAndEnabled()) continue;
            // Bit n of the mask stands for layer n, so a mask of 8 shows only layer 3. The shift
            // needs a layer from 0 to 31.
            if (((mask >> renderer->sceneObject().layer()) & 1u) == 0) continue;
            if (auto* meshRenderer = dynamic_cast<MeshRenderer*>(renderer)) {
                const auto& mesh = meshRenderer->mesh();
                if (!mesh) continue;
                MeshDraw draw;
                draw.model = renderer->transform().localToWorldMatrix();
                // What lies wholly outside the view is not handed to the back end.
                const Bounds box = TransformBounds(mesh->bounds(), draw.model);
                // A culled mesh also stays out of the opaque box, so the shadow projection is
                // fitted to what this camera sees.
                if (!BoundsInsidePlanes(planes, box)) continue;
                const Material* material = renderer->drawMaterial();
                draw.mesh = mesh.get();
                draw.color = material ? material->color() : Color::White();
                draw.emission = material ? material->emission() : Color::Clear();
                draw.texture = TextureOf(material);
                draw.textureScaleOffset = ScaleOffset(material);
                // The material's alpha alone decides this; transparent pixels in its texture do
                // not move a mesh to the sorted group.
                draw.transparent = draw.color.a < 1.f;
                if (!draw.transparent) {
                    if (opaqueBox) {
                        opaqueBox->Encapsulate(box);
                    } else {
                        opaqueBox = box;
                    }
                    _frame.meshes.push_back(draw);
                    continue;
                }
                _transparentMeshesInternal.push_back(draw);
                continue;
            }
            const Bounds box = renderer->bounds();
            if (!BoundsInsidePlanes(planes, box)) continue;
            // This is depth along the view direction, not straight-line distance, so items side by
            // side on a plane facing the camera compare as equal.
            const float distance = glm::dot(box.center - eyePosition, eyeForward);
            _sortInternal.push_back({renderer, renderer->sortingOrder(), distance,
                                     static_cast<std::uint32_t>(_sortInternal.size())});
        }
        // Transparent meshes after the opaque ones, far to near.
        std::sort(_transparentMeshesInternal.begin(), _transparentMeshesInternal.end(),
                  [&](const MeshDraw& a, const MeshDraw& b) {
                      return glm::dot(Vec3(a.model[3]) - eyePosition, eyeForward) >
                             glm::dot(Vec3(b.model[3]) - eyePosition, eyeForward);
                  });
        _frame.meshes.insert(_frame.meshes.end(), _transparentMeshesInternal.begin(),
                             _transparentMeshesInternal.end());
        // The list is reused by the next camera and has to start empty.
        _transparentMeshesInternal.clear();
        pass.meshCount = static_cast<std::uint32_t>(_frame.meshes.size()) - pass.firstMesh;
        if (pass.shadows && opaqueBox) {
            pass.lightViewProjection = LightViewProjection(pass.lightDirection, *opaqueBox);
        } else {
            pass.shadows = false;  // nothing opaque casts or takes a shadow
        }

        // Flat geometry by sorting order, then far to near, then as registered (a plain sort with a
        // total order: stable sorting would allocate every frame).
        std::sort(_sortInternal.begin(), _sortInternal.end(),
                  [](const SortItem& a, const SortItem& b) {
                      if (a.order != b.order) return a.order < b.order;
                      if (a.distance != b.distance) return a.distance > b.distance;
                      return a.sequence < b.sequence;
                  });
        pass.firstBatch = static_cast<std::uint32_t>(_frame.worldBatches.size());
        for (const SortItem& item : _sortInternal) {
            if (item.renderer->drawOverCanvases()) {
                // This pass is pushed at the end of the loop, so the current size of the camera
                // list is already its index. The eye's axes are stored because the triangles are
                // built after the loop.
                _overCanvasesInternal.push_back({item.renderer,
                                                 static_cast<std::uint32_t>(_frame.cameras.size()),
                                                 eyePosition, eyeRight, eyeUp});
                continue;
            }
            const auto first = static_cast<std::uint32_t>(_frame.vertices.size());
            const Texture* texture = AppendFlat(*item.renderer, eyePosition, eyeRight, eyeUp);
            const auto count = static_cast<std::uint32_t>(_frame.vertices.size()) - first;
            // A renderer may add nothing, such as a line with one point, and an empty batch would
            // be useless.
            if (count > 0)
                AppendTriangles(_frame.worldBatches, pass.batchCount, texture, first, count);
        }
        // Debug lines last, a little wider further away so they stay visible.
        const auto first = static_cast<std::uint32_t>(_frame.vertices.size());
        for (const DebugLine& line : _debugLines) {
            // The cross product is perpendicular to both the line and the direction to the eye,
            // which turns the ribbon towards the camera. It vanishes when the line has no length
            // or points straight at the eye, and such a line is skipped.
            Vec3 side = glm::cross(line.to - line.from, eyePosition - line.from);
            const float length = glm::length(side);
            if (length < 1e-6f) continue;
            side /= length;
            // Half the width at each end: 10 units away it is 0.025, so the ribbon is 0.05 wide
            // there.
            const float wa = 0.002f * glm::distance(eyePosition, line.from) + 0.005f;
            const float wb = 0.002f * glm::distance(eyePosition, line.to) + 0.005f;
            const Color c = line.color;
            PushQuad(_frame.vertices,
                     {line.from - side * wa, line.to - side * wb, line.to + side * wb,
                      line.from + side * wa},
                     {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {c, c, c, c});
        }
        const auto count = static_cast<std::uint32_t>(_frame.vertices.size()) - first;
        if (count > 0) AppendTriangles(_frame.worldBatches, pass.batchCount, nullptr, first, count);
        _frame.cameras.push_back(pass);
    }
}

void RenderSystem::AppendOverCanvases() {
    if (_overCanvasesInternal.empty()) return;
    // Their triangles are built in the world as usual, then carried to the screen's pixels.
    _overBatchesInternal.clear();
    std::uint32_t count = 0;
    for (const OverCanvasItem& item : _overCanvasesInternal) {
        const CameraPass& pass = _frame.cameras[item.pass];
        const Mat4 viewProjection = pass.projection * pass.view;
        const std::size_t first = _frame.vertices.size();
        const Texture* texture =
            AppendFlat(*item.renderer, item.eyePosition, item.eyeRight, item.eyeUp);
        // AppendFlat wrote world positions at the end of the shared list; each triangle is
        // rewritten in place as pixels, so the vertices can be used by overlay batches.
        for (std::size_t t = first; t + 2 < _frame.vertices.size(); t += 3) {
            Vertex* triangle = &_frame.vertices[t];
            bool behind = false;
            for (int i = 0; i < 3; ++i) {
                const Vec4 clip = viewProjection * Vec4(triangle[i].position, 1);
                behind = behind || clip.w <= 1e-6f;
                const Vec2 ndc = Vec2(clip) / clip.w;
                // Normalized coordinates run from -1 to 1 across the viewport: x = 0 in a viewport
                // starting at 960 and 960 wide lands on pixel 1440. Depth is dropped because the
                // overlay is drawn without it.
                triangle[i].position = {pass.viewport.x + (ndc.x * 0.5f + 0.5f) * pass.viewport.z,
                                        pass.viewport.y + (ndc.y * 0.5f + 0.5f) * pass.viewport.w,
                                        0};
            }
            // A triangle reaching behind the eye has no place on the screen: it shrinks to a point.
            if (behind) triangle[1].position = triangle[2].position = triangle[0].position;
        }
        const auto vertexCount = static_cast<std::uint32_t>(_frame.vertices.size() - first);
        if (vertexCount > 0) {
            AppendTriangles(_overBatchesInternal, count, texture, static_cast<std::uint32_t>(first),
                            vertexCount);
        }
    }
    // After the canvases, before the immediate-mode screens and what draws over them.
    auto& batches = _frame.overlayBatches;
    // kNoBatch is the largest 32-bit value, so the minimum then picks the end of the list.
    const auto at = std::min<std::size_t>(_frame.firstBatchOverImmediateGui, batches.size());
    batches.insert(batches.begin() + static_cast<std::ptrdiff_t>(at), _overBatchesInternal.begin(),
                   _overBatchesInternal.end());
    // The marker moves with the batch it points to: with the marker at 3, two inserted batches
    // take places 3 and 4 and it becomes 5. kNoBatch has to stay as it is, since adding to it
    // would wrap round to a real index.
    if (_frame.firstBatchOverImmediateGui != RenderFrame::kNoBatch)
        _frame.firstBatchOverImmediateGui += count;
}

void RenderSystem::AddDebugLine(Vec3 from, Vec3 to, Color color, double until) {
    _debugLines.push_back({from, to, color, until});
}

// Appends the triangles of one flat renderer to the frame's vertices and returns the texture for
// them. nullptr can mean plain white as well as nothing drawn, so callers compare the vertex count
// before and after.
const Texture* RenderSystem::AppendFlat(Renderer& renderer, Vec3 eyePosition, Vec3 eyeRight,
                                        Vec3 eyeUp) {
    std::vector<Vertex>& out = _frame.vertices;
    const Material* material = renderer.drawMaterial();
    const Color tint = material ? material->color() : Color::White();
    if (auto* sprite = dynamic_cast<SpriteRenderer*>(&renderer)) {
        Vec3 corners[4];
        if (!sprite->WorldCorners(corners)) return nullptr;
        Vec4 uv = sprite->sprite()->uvRect();
        // Swapping two edges of the rectangle mirrors the image without moving the corners: (0, 0,
        // 0.5, 1) becomes (0.5, 0, 0, 1).
        if (sprite->flipX()) std::swap(uv.x, uv.z);
        if (sprite->flipY()) std::swap(uv.y, uv.w);
        const Color c = Multiply(sprite->color(), tint);
        PushQuad(out, corners, {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}},
                 {c, c, c, c});
        return sprite->sprite()->texture().get();
    }
    if (auto* line = dynamic_cast<LineRenderer*>(&renderer)) {
        const int count = line->positionCount();
        const Vec4 st = ScaleOffset(material);
        // With fewer than two points the loop does not run, which also keeps count - 1 from being
        // a zero divisor.
        for (int i = 0; i + 1 < count; ++i) {
            const Vec3 a = line->WorldPosition(i), b = line->WorldPosition(i + 1);
            // Progress goes by point index, not by length: the third of five points is at 0.5
            // however the points are spaced.
            const float ta = static_cast<float>(i) / static_cast<float>(count - 1);
            const float tb = static_cast<float>(i + 1) / static_cast<float>(count - 1);
            Vec3 side = glm::cross(b - a, eyePosition - a);
            const float length = glm::length(side);
            if (length < 1e-6f) continue;
            side /= length;
            // Offsets go to both sides, hence the half: widths from 0.2 to 0.4 give 0.15 at the
            // midpoint.
            const float wa =
                0.5f * (line->startWidth() + (line->endWidth() - line->startWidth()) * ta);
            const float wb =
                0.5f * (line->startWidth() + (line->endWidth() - line->startWidth()) * tb);
            const Color ca = Multiply(Lerp(line->startColor(), line->endColor(), ta), tint);
            const Color cb = Multiply(Lerp(line->startColor(), line->endColor(), tb), tint);
            // Scale and offset apply to the progress along the line: scale 2 and offset 0.25 give
            // u = 1.25 halfway.
            const float ua = ta * st.x + st.z, ub = tb * st.x + st.z;
            const float v0 = st.w, v1 = st.y + st.w;
            PushQuad(out, {a - side * wa, b - side * wb, b + side * wb, a + side * wa},
                     {{ua, v0}, {ub, v0}, {ub, v1}, {ua, v1}}, {ca, cb, cb, ca});
        }
        return TextureOf(material);
    }
    if (auto* particles = dynamic_cast<ParticleSystem*>(&renderer)) {
        for (const Particle& p : particles->particles()) {
            // Half the size is folded into the sine and cosine, so `right` and `up` reach from the
            // centre to the quad's edges. At rotation 0 and size 1 they are half the camera's
            // axes.
            const float c = std::cos(p.rotation) * 0.5f * p.size,
                        s = std::sin(p.rotation) * 0.5f * p.size;
            const Vec3 right = eyeRight * c + eyeUp * s;
            const Vec3 up = eyeUp * c - eyeRight * s;
            Color color = Multiply(p.color, tint);
            // An age of 0.5 s in a lifetime of 2 s leaves 0.75 of the alpha.
            color.a *= 1.f - p.age / p.lifetime;  // fade out over the lifetime
            PushQuad(out,
                     {p.position - right - up, p.position + right - up, p.position + right + up,
                      p.position - right + up},
                     {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {color, color, color, color});
        }
        return TextureOf(material) ? TextureOf(material) : SoftDisc();
    }
    return nullptr;
}

bool RenderSystem::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    std::string error;
    if (_backend->ReadPixels(rgba, width, height, error)) return true;
    LogError(Str("RenderSystem::ReadPixels: ", error));
    return false;
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& path) {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!_backend->ReadPixels(rgba, width, height, error)) {
        LogError(Str("screenshot '", path.string(), "': ", error));
        return false;
    }
    // Four channels of one byte make a row width * 4 bytes long, with no padding between rows. The
    // writer returns 0 on failure.
    if (!stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        LogError(Str("screenshot '", path.string(), "': the file cannot be written"));
        return false;
    }
    LogInfo(Str("screenshot written to '", path.string(), "' (", width, " x ", height, ")"));
    return true;
}

void DebugDraw::Line(Vec3 from, Vec3 to, Color color, float seconds) {
    World& world = World::Current();
    // A negative duration counts as 0, and the end is stored as world time so that Render can
    // compare it directly.
    world.System<RenderSystem>().AddDebugLine(from, to, color,
                                              world.time().time + std::max(0.f, seconds));
}

namespace {
struct GizmoState {
    Mat4 matrix{1};
    Color color = Color::White();
};
// One state serves all gizmo calls, so a matrix or colour stays in force until it is set again.
GizmoState& Gizmo() {
    static GizmoState state;
    return state;
}
}  // namespace

const Mat4& Gizmos::matrix() noexcept {
    return Gizmo().matrix;
}
void Gizmos::SetMatrix(const Mat4& matrix) noexcept {
    Gizmo().matrix = matrix;
}
Color Gizmos::color() noexcept {
    return Gizmo().color;
}
void Gizmos::SetColor(Color color) noexcept {
    Gizmo().color = color;
}

void Gizmos::DrawLine(Vec3 from, Vec3 to) {
    if (!World::CurrentOrNull()) return;
    const Mat4& m = Gizmo().matrix;
    // The matrix is applied now and the line is kept in world space, so a later SetMatrix does not
    // move it.
    DebugDraw::Line(Vec3(m * Vec4(from, 1)), Vec3(m * Vec4(to, 1)), Gizmo().color);
}

void Gizmos::DrawWireCube(Vec3 center, Vec3 size) {
    const Vec3 h = size * 0.5f;
    auto corner = [&](int i) {
        return center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    };
    for (int i = 0; i < 8; ++i) {
        for (int axis = 1; axis < 8; axis <<= 1) {
            // An edge joins two corners whose numbers differ in one bit. Going only from a clear
            // bit to a set one draws each of the 12 edges once; corner 0 leads to 1, 2 and 4.
            if (!(i & axis)) DrawLine(corner(i), corner(i | axis));
        }
    }
}

void RegisterRenderTypes() {
    // Image resources stand for textures and sprites in saved fields and Sprite::Load.
    AssetConversions::Register<ImageAsset, Texture>(
        [](const std::shared_ptr<ImageAsset>& image) { return Texture::FromImage(*image); });
    AssetConversions::Register<ImageAsset, Sprite>([](const std::shared_ptr<ImageAsset>& image) {
        auto texture =
            std::dynamic_pointer_cast<Texture>(AssetConversions::Convert(image, typeid(Texture)));
        return texture ? Sprite::FromTexture(std::move(texture)) : nullptr;
    });
    SettingsAssetTypes::Register<Material>();
    ComponentTypes::Register<MeshRenderer>();
    ComponentTypes::Register<SpriteRenderer>();
    ComponentTypes::Register<LineRenderer>();
    ComponentTypes::Register<ParticleSystem>();
    ComponentTypes::Register<Light>();
}

}  // namespace engine
