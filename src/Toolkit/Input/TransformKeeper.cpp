/*
 * SaveChildren takes a snapshot of local poses and Back turns each stored pose into a tween. Back
 * only reads the records, so one snapshot can serve any number of returns.
 */
#include "src/Toolkit/Input/TransformKeeper.h"

#include "engine/core/SceneObject.h"

namespace Olvarn {

TransformKeeper::Record::Record(engine::Transform& transform)
    : Record(transform, PRSExtensions::GetLocalPRS(transform)) {}

TransformKeeper::Record::Record(engine::Transform& transform, const PRS& pose)
    : _transform(transform), _prs(pose) {}

void TransformKeeper::Record::VisitFields(engine::FieldVisitor& v) {
    v("_transform", _transform);
    v("_prs", _prs);
}

void TransformKeeper::VisitFields(engine::FieldVisitor& v) {
    v("_records", _records);
}

void TransformKeeper::ListCommands(engine::CommandList& commands) {
    commands("子改装を保存", [this] { SaveChildren(); });
}

void TransformKeeper::SaveChildren() {
    std::vector<Record> records;
    for (engine::Transform* t : sceneObject().GetComponentsInChildren<engine::Transform>()) {
        if (t != &transform()) records.emplace_back(*t);
    }
    // The new list replaces the old one only once it is complete, so repeated saves do not pile up
    // records and a failure during the scan leaves the earlier ones intact.
    _records = std::move(records);
}

std::vector<engine::Tween> TransformKeeper::Back(float duration, engine::Ease ease) {
    std::vector<engine::Tween> tweens;
    tweens.reserve(_records.size());
    for (const Record& record : _records) {
        tweens.push_back(
            PRSExtensions::DOLocalPRS(record.transform(), record.prs(), duration).SetEase(ease));
    }
    return tweens;
}

}  // namespace Olvarn
