#pragma once
// A keyframed clip: curves on the local position, rotation and scale of named child paths, and
// events that call a method by name at a time of the clip. Clips are values saved with the state
// that plays them, so templates carry them:
//
//   {"name": "Move", "loop": true,
//    "curves": [{"path": "Body", "property": "position.y",
//                "curve": {"keys": [{"time": 0, "value": 0}, {"time": 0.25, "value": 0.1},
//                                   {"time": 0.5, "value": 0}]}}],
//    "events": [{"time": 0.25, "functionName": "OnStep"}]}
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Asset.h"

namespace engine {

// What a curve drives, local to the target's parent; rotation is Euler angles in degrees.
enum class AnimatedProperty {
    PositionX,
    PositionY,
    PositionZ,
    RotationX,
    RotationY,
    RotationZ,
    ScaleX,
    ScaleY,
    ScaleZ,
};
// "position.x", "rotation.y", "scale.z", ... (the names data files use).
[[nodiscard]] const char* AnimatedPropertyName(AnimatedProperty property) noexcept;
// False for an unknown name.
[[nodiscard]] bool TryParseAnimatedProperty(std::string_view name, AnimatedProperty& out) noexcept;

struct TransformCurve {
    // Child path from the animator's object, names separated by "/"; "" is the object itself.
    std::string path;
    // One of the AnimatedPropertyName names; an unknown name is reported when the animator binds
    // the clip, and the curve is skipped.
    std::string property = "position.x";
    AnimationCurve curve;

    void VisitFields(FieldVisitor& v) {
        v("path", path);
        v("property", property);
        v("curve", curve);
    }
};

// Calls `functionName` on the animator's scene object (SceneObject::SendMessage) when forward
// playback passes `time` (seconds of clip time; a looping clip calls it on every pass, also
// while fading in or out). Receivers read the parameters from Animator::firingEvent() while the
// call runs.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    std::int32_t intParameter = 0;
    float floatParameter = 0;
    std::shared_ptr<Asset> objectReferenceParameter;

    void VisitFields(FieldVisitor& v) {
        v("time", time);
        v("functionName", functionName);
        v("stringParameter", stringParameter);
        v("intParameter", intParameter);
        v("floatParameter", floatParameter);
        v("objectReferenceParameter", objectReferenceParameter);
    }
};

class AnimationClip {
public:
    std::string name;
    bool loop = false;
    std::vector<TransformCurve> curves;
    std::vector<AnimationEvent> events;

    // Adds (or replaces) the curve of `property` on `path`. InvalidArgumentError for an unknown
    // property name.
    void SetCurve(std::string path, std::string property, AnimationCurve curve);
    void AddEvent(float time, std::string functionName, std::string stringParameter = {});

    // Seconds: the latest key or event time (0 for an empty clip).
    [[nodiscard]] float length() const noexcept;
    [[nodiscard]] bool empty() const noexcept { return curves.empty() && events.empty(); }

    void VisitFields(FieldVisitor& v) {
        v("name", name);
        v("loop", loop);
        v("curves", curves);
        v("events", events);
    }
};

}  // namespace engine
