#pragma once
// A controller kept in its own settings asset, so many templates share one description:
//   {"type": "AnimatorControllerAsset", "fields": {"controller": {"parameters": [...],
//                                                                "layers": [...]}}}
// An animator whose "_controllerAsset" names such a resource plays it instead of its own
// "_controller". States of a shared controller cannot refer to behaviours in a template.
#include "engine/animation/AnimatorController.h"
#include "engine/assets/Resources.h"

namespace engine {

class AnimatorControllerAsset final : public SettingsAsset {
public:
    ENGINE_SETTINGS_ASSET(AnimatorControllerAsset)
    AnimatorController controller;

    void VisitFields(FieldVisitor& v) override { v("controller", controller); }
};

}  // namespace engine
