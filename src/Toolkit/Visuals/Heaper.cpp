/*
 * Scatters copies of a template through a box and keeps handles to them for the next run. One
 * transform, chosen by GetHeapedRoot, both carries the box into the world and parents the copies,
 * so the gizmo outlines the same box that Heap fills. Each random height drives two curves, which
 * scale the horizontal spread and the rotation range.
 */
#include "src/Toolkit/Visuals/Heaper.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/render/DebugDraw.h"
#include "src/Toolkit/Core/Utils.h"
#include "src/Toolkit/Core/UtilsGeometry.h"

namespace Olvarn {

engine::Transform& Heaper::GetHeapedRoot() const {
    return _headpedRoot.IsSet() ? *_headpedRoot : transform();
}

engine::Bounds Heaper::GetBounds() const {
    return Utils::Transform(_heapBounds, GetHeapedRoot());
}

void Heaper::Heap() {
    // The template is dereferenced here, so `_object` must be set before the command runs.
    Heap(*_object, _amount);
}

void Heaper::OnDrawGizmos() {
    const engine::Bounds box = GetBounds();
    engine::Gizmos::SetColor(engine::Color{1, 0, 0, 1});
    engine::Gizmos::DrawWireCube(box.center, box.size());
}

void Heaper::Heap(const engine::SceneObject& obj, int amount) {
    // The old copies go before anything new is made, so an amount of 0 or less just empties the
    // pile.
    for (const auto& old : _heaped) {
        if (engine::SceneObject* copy = old.get()) world().Destroy(*copy);
    }
    _heaped.clear();
    const engine::Bounds box = GetBounds();
    engine::Transform& parent = GetHeapedRoot();
    for (int i = 0; i < amount; ++i) {
        engine::SceneObject* copy = nullptr;
        // The catch sits inside the loop, so one failed copy costs only itself and the remaining
        // ones are still tried.
        try {
            copy = &world().Instantiate(obj, &parent);
        } catch (const engine::EngineError&) {
            copy = nullptr;
        }
        if (!copy) {
            engine::LogError("トラブルが発生しました。");
            continue;
        }
        const float h = std::clamp(engine::Random::Range(0.f, 1.f), 0.f, 1.f);
        const float s = _heapBoundsCurve.Evaluate(h);
        const engine::Vec3 size = box.size();
        // The second value is half the size: in a box 4 wide, a curve value of 0.75 lets x stray
        // 1.5 either side of the centre. The y extent is 0 because the height comes from `h`
        // alone.
        const engine::Bounds spread{box.center, engine::Vec3(s * size.x, 0, s * size.z) * 0.5f};
        const engine::Vec3 p = Utils::RandomPoint(spread);
        // With `h` 0.25 and a box from y 0 to y 4, the copy sits at y 1.
        copy->transform().SetPosition({p.x, box.min().y + h * (box.max().y - box.min().y), p.z});
        const float r = _rotationCurve.Evaluate(h);
        // Both limits shrink by the same factor: `r` 0.5 turns a range of -180 to 180 into -90 to
        // 90.
        copy->transform().SetRotation(engine::QuatFromEulerDegrees(
            Utils::RandomVector3(r * _randomRotationMin, r * _randomRotationMax)));
        _heaped.emplace_back(copy);
    }
}

void Heaper::VisitFields(engine::FieldVisitor& v) {
    v("_object", _object,
      {.heading = "オブジェクトを山盛りにするコンポーネント",
       .note = "A template object from the project's assets (Resources), not an object of this "
               "scene."});
    v("_headpedRoot", _headpedRoot, {.heading = "未指定ならこのコンポーネント以下に配置する"});
    v("_heapBounds", _heapBounds, {.heading = "山盛りにしたいオブジェクトの原点の範囲"});
    v("_heapBoundsCurve", _heapBoundsCurve);
    v("_randomRotationMin", _randomRotationMin);
    v("_randomRotationMax", _randomRotationMax);
    v("_rotationCurve", _rotationCurve);
    v("_amount", _amount);
    v("_heaped", _heaped);
}

void Heaper::ListCommands(engine::CommandList& commands) {
    commands("Heap", [this] { Heap(); });
}

}  // namespace Olvarn
