#pragma once
// Holds its object at a fixed tilt: after all per-frame updates its world rotation becomes the
// parent's world rotation turned further by `_tiltRotate` (Euler degrees) about the world axes.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Olvarn {

class Tilter final : public engine::Component {
public:
    ENGINE_COMPONENT(Tilter)

    void OnAfterFrame() override;
    void VisitFields(engine::FieldVisitor& v) override {
        v("_tiltRotate", _tiltRotate, {.heading = "傾けたい確度"});
    }

private:
    engine::Vec3 _tiltRotate{0, 0, 0};
};

}  // namespace Olvarn
