/*
 * Turns human bone numbers into names and back, and finds which rig transform an avatar assigns to
 * a human bone. One name table serves both directions, with the enum's value as index; the lookup
 * by bone goes through that table and then searches the avatar's list by name.
 */
#include "engine/animation/Avatar.h"

#include <array>

#include "engine/core/Errors.h"

namespace engine {

namespace {
// Entry i must name the HumanBone of value i, so both lists change together: UpperChest is 54 and
// stands last, not beside Chest.
constexpr std::array<const char*, kHumanBoneCount> kBoneNames = {
    "Hips",
    "LeftUpperLeg",
    "RightUpperLeg",
    "LeftLowerLeg",
    "RightLowerLeg",
    "LeftFoot",
    "RightFoot",
    "Spine",
    "Chest",
    "Neck",
    "Head",
    "LeftShoulder",
    "RightShoulder",
    "LeftUpperArm",
    "RightUpperArm",
    "LeftLowerArm",
    "RightLowerArm",
    "LeftHand",
    "RightHand",
    "LeftToes",
    "RightToes",
    "LeftEye",
    "RightEye",
    "Jaw",
    "LeftThumbProximal",
    "LeftThumbIntermediate",
    "LeftThumbDistal",
    "LeftIndexProximal",
    "LeftIndexIntermediate",
    "LeftIndexDistal",
    "LeftMiddleProximal",
    "LeftMiddleIntermediate",
    "LeftMiddleDistal",
    "LeftRingProximal",
    "LeftRingIntermediate",
    "LeftRingDistal",
    "LeftLittleProximal",
    "LeftLittleIntermediate",
    "LeftLittleDistal",
    "RightThumbProximal",
    "RightThumbIntermediate",
    "RightThumbDistal",
    "RightIndexProximal",
    "RightIndexIntermediate",
    "RightIndexDistal",
    "RightMiddleProximal",
    "RightMiddleIntermediate",
    "RightMiddleDistal",
    "RightRingProximal",
    "RightRingIntermediate",
    "RightRingDistal",
    "RightLittleProximal",
    "RightLittleIntermediate",
    "RightLittleDistal",
    "UpperChest",
};
}  // namespace

const char* HumanBoneName(HumanBone bone) {
    const int index = static_cast<int>(bone);
    // Must come before the table is read: kCount, 55, is already out of range.
    CheckIndex(index, kHumanBoneCount, "HumanBoneName");
    return kBoneNames[static_cast<std::size_t>(index)];
}

std::optional<HumanBone> HumanBoneFromName(std::string_view name) noexcept {
    for (int i = 0; i < kHumanBoneCount; ++i) {
        if (name == kBoneNames[static_cast<std::size_t>(i)]) return static_cast<HumanBone>(i);
    }
    return std::nullopt;
}

// The first matching entry wins. The pointer leads into `human`, so changing that list can
// invalidate it.
const std::string* Avatar::BoneNameFor(std::string_view humanName) const noexcept {
    for (const HumanBoneMapping& mapping : human) {
        if (mapping.humanName == humanName) return &mapping.boneName;
    }
    return nullptr;
}

const std::string* Avatar::BoneNameFor(HumanBone bone) const {
    return BoneNameFor(HumanBoneName(bone));
}

}  // namespace engine
