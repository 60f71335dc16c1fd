#pragma once
// Piles copies of one template object in a box ("Heap"): each copy gets a random height in the
// box; two curves over that height narrow the horizontal spread and the random rotation range,
// so with the default curves the pile is wide and turned every which way at the bottom and
// narrow and upright at the top. The copies of the last heap are remembered and replaced by the
// next one.
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace Olvarn {

class Heaper final : public engine::Component {
public:
    ENGINE_COMPONENT(Heaper)

    // Heap(_object, _amount) (the editor command "Heap").
    void Heap();
    // Destroys the copies of the last heap that still exist, then makes `amount` copies of
    // `obj` under the root. Per copy the shared generator gives the height, then the point (x,
    // y, z), then the rotation (x, y, z). A copy that cannot be made is reported with
    // "トラブルが発生しました。" and skipped.
    void Heap(const engine::SceneObject& obj, int amount);

    [[nodiscard]] const std::vector<engine::Handle<engine::SceneObject>>& heaped() const noexcept {
        return _heaped;
    }
    // The box in world space: `_heapBounds` carried into the world by the root.
    [[nodiscard]] engine::Bounds GetBounds() const;

    void VisitFields(engine::FieldVisitor& v) override;
    void ListCommands(engine::CommandList& commands) override;
    // A red wire box at GetBounds().
    void OnDrawGizmos() override;

private:
    // `_headpedRoot` when set, else the own transform.
    [[nodiscard]] engine::Transform& GetHeapedRoot() const;

    // オブジェクトを山盛りにするコンポーネント (a template object from the project's assets)
    engine::Handle<engine::SceneObject> _object;
    // 未指定ならこのコンポーネント以下に配置する
    engine::Handle<engine::Transform> _headpedRoot;
    // 山盛りにしたいオブジェクトの原点の範囲
    engine::Bounds _heapBounds{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    engine::AnimationCurve _heapBoundsCurve = engine::AnimationCurve::Linear(0, 1, 1, 0);
    engine::Vec3 _randomRotationMin{0, -180, 0};
    engine::Vec3 _randomRotationMax{0, 180, 0};
    engine::AnimationCurve _rotationCurve = engine::AnimationCurve::Linear(0, 1, 1, 0);
    std::int32_t _amount = 1;
    std::vector<engine::Handle<engine::SceneObject>> _heaped;
};

}  // namespace Olvarn
