#pragma once
// Keeps the local poses of an object's children and tweens every child back to its kept pose
// on request. SaveChildren fills the records from the children as they stand now (a designer's
// store command, callable from code); the records are saved with the scene.
#include <ranges>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "src/Toolkit/Core/PRS.h"

namespace Olvarn {

class TransformKeeper : public engine::Component {
public:
    ENGINE_COMPONENT(TransformKeeper)

    // One kept child and its local pose.
    class Record {
    public:
        Record() = default;
        // Takes the pose the transform has now (GetLocalPRS).
        explicit Record(engine::Transform& transform);
        Record(engine::Transform& transform, const PRS& pose);

        // DestroyedObjectError once the child is gone.
        [[nodiscard]] engine::Transform& transform() const { return *_transform; }
        [[nodiscard]] const PRS& prs() const noexcept { return _prs; }

        void VisitFields(engine::FieldVisitor& visitor);

    private:
        engine::Handle<engine::Transform> _transform;
        PRS _prs;
    };

    // Replaces the records with one per active descendant (depth first, the keeper's own
    // transform skipped), each with its local pose now.
    void SaveChildren();
    // The kept transforms, lazily, in record order.
    [[nodiscard]] auto GetTransforms() const {
        return _records | std::views::transform(
                              [](const Record& r) -> engine::Transform& { return r.transform(); });
    }
    // Starts one pose tween per record, in order, moving the child's local pose to the kept one
    // over `duration` seconds with `ease`; an overshooting ease stops at the pose. Returns the
    // tweens in record order. A destroyed child fails with DestroyedObjectError.
    std::vector<engine::Tween> Back(float duration, engine::Ease ease);

    [[nodiscard]] const std::vector<Record>& records() const noexcept { return _records; }
    void VisitFields(engine::FieldVisitor& visitor) override;
    // "子改装を保存": SaveChildren.
    void ListCommands(engine::CommandList& commands) override;

protected:
    std::vector<Record> _records;
};

}  // namespace Olvarn
