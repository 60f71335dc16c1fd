#pragma once
// The humanoid description of a rig: which transform (by name) plays which human bone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {

// Human bones, numbered 0 (the hips) to 54; kCount (55) ends the list and is not a bone.
enum class HumanBone {
    Hips,
    LeftUpperLeg,
    RightUpperLeg,
    LeftLowerLeg,
    RightLowerLeg,
    LeftFoot,
    RightFoot,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    RightShoulder,
    LeftUpperArm,
    RightUpperArm,
    LeftLowerArm,
    RightLowerArm,
    LeftHand,
    RightHand,
    LeftToes,
    RightToes,
    LeftEye,
    RightEye,
    Jaw,
    LeftThumbProximal,
    LeftThumbIntermediate,
    LeftThumbDistal,
    LeftIndexProximal,
    LeftIndexIntermediate,
    LeftIndexDistal,
    LeftMiddleProximal,
    LeftMiddleIntermediate,
    LeftMiddleDistal,
    LeftRingProximal,
    LeftRingIntermediate,
    LeftRingDistal,
    LeftLittleProximal,
    LeftLittleIntermediate,
    LeftLittleDistal,
    RightThumbProximal,
    RightThumbIntermediate,
    RightThumbDistal,
    RightIndexProximal,
    RightIndexIntermediate,
    RightIndexDistal,
    RightMiddleProximal,
    RightMiddleIntermediate,
    RightMiddleDistal,
    RightRingProximal,
    RightRingIntermediate,
    RightRingDistal,
    RightLittleProximal,
    RightLittleIntermediate,
    RightLittleDistal,
    UpperChest,
    kCount
};
inline constexpr int kHumanBoneCount = static_cast<int>(HumanBone::kCount);

// "Hips", "LeftUpperLeg", ... ; IndexOutOfRangeError outside 0..54.
[[nodiscard]] const char* HumanBoneName(HumanBone bone);
// The bone of that name, or nothing.
[[nodiscard]] std::optional<HumanBone> HumanBoneFromName(std::string_view name) noexcept;

// One entry of the description: the human bone's name and the name of the rig's transform.
struct HumanBoneMapping {
    std::string humanName;
    std::string boneName;

    void VisitFields(FieldVisitor& v) {
        v("humanName", humanName);
        v("boneName", boneName);
    }
};

struct Avatar {
    std::vector<HumanBoneMapping> human;

    // A humanoid avatar maps at least one human bone.
    [[nodiscard]] bool isHuman() const noexcept { return !human.empty(); }
    // The rig transform name for a human bone name, or nullptr when the avatar does not map it.
    [[nodiscard]] const std::string* BoneNameFor(std::string_view humanName) const noexcept;
    [[nodiscard]] const std::string* BoneNameFor(HumanBone bone) const;

    void VisitFields(FieldVisitor& v) { v("human", human); }
};

}  // namespace engine
