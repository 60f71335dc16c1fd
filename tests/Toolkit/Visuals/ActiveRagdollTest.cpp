// The shipped showcase character driven bone by bone by its animation or by physics.
#include <gtest/gtest.h>

#include <map>

#include "engine/animation/AnimationTypes.h"
#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "src/Toolkit/Visuals/ActiveRagdoll.h"

using namespace engine;
using Olvarn::ActiveRagdoll;

namespace {

// One bone for each of the rig's eleven rigid bodies. Tests that look up a body or a transform
// without a null check depend on the rig having every bone listed here.
constexpr HumanBone kPaired[] = {
    HumanBone::Hips,          HumanBone::Spine,        HumanBone::Head,
    HumanBone::LeftUpperArm,  HumanBone::LeftLowerArm, HumanBone::RightUpperArm,
    HumanBone::RightLowerArm, HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg,
    HumanBone::RightUpperLeg, HumanBone::RightLowerLeg};

// Each test gets its own world with a floor and a fresh instance of the template under "Stage".
// GenerateActiveRagdoll then adds a second, animated skeleton, and the tests compare the two
// skeletons bone by bone, either in world positions or in local rotations.
struct Character : testing::Test {
    Character() {
        // A static local is initialised once per process, so the types are registered with the
        // first test and not again for those that follow.
        static const bool registered = [] {
            RegisterPhysicsTypes();
            RegisterRenderTypes();
            RegisterAnimationTypes();
            return true;
        }();
        (void)registered;
        SceneObject& ground = world.CreateObject("Ground");
        // The box is 1 high and its centre lies at -0.5, which puts the floor's surface at y 0.
        // The head heights checked later are measured from there.
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().SetSize({20, 1, 20});
        stage = &world.CreateObject("Stage");
        SceneObject* templateRoot = Resources::LoadTemplate("Showcase/Ragdoll");
        EXPECT_NE(templateRoot, nullptr);
        character = &world.Instantiate(*templateRoot, &stage->transform());
        animator = character->GetComponent<Animator>();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.RunFrame(1.f / 60);
    }
    // Dereferenced unchecked, so it may be asked only for bones the rig has; Body also needs a
    // rigid body on the bone.
    Transform& Bone(HumanBone bone) const { return *animator->GetBoneTransform(bone); }
    RigidBody& Body(HumanBone bone) const {
        return *Bone(bone).sceneObject().GetComponent<RigidBody>();
    }
    // World positions, so a bone also counts as moved when only one of its parents has moved.
    std::map<HumanBone, Vec3> Pose() const {
        std::map<HumanBone, Vec3> pose;
        for (HumanBone bone : kPaired) pose[bone] = Bone(bone).position();
        return pose;
    }

    World world;
    SceneObject* stage = nullptr;
    SceneObject* character = nullptr;
    Animator* animator = nullptr;
};

float LargestMove(const std::map<HumanBone, Vec3>& a, const std::map<HumanBone, Vec3>& b) {
    float largest = 0;
    // Both maps must hold the same bones, as two results of Pose do; `at` throws for a bone
    // missing from the second.
    for (const auto& [bone, position] : a)
        largest = std::max(largest, glm::distance(position, b.at(bone)));
    return largest;
}

}  // namespace

// The copy keeps the transforms and an animator but no renderers, bodies, colliders or joints, so
// it is neither drawn nor simulated. The character keeps its rig, and its bodies turn kinematic as
// long as their bones follow the copy.
TEST_F(Character, TheDrivingCopyIsABareSkeletonBesideTheCharacter) {
    ActiveRagdoll& ragdoll = ActiveRagdoll::GenerateActiveRagdoll(*animator, true);
    SceneObject& copy = ragdoll.sceneObject();
    EXPECT_EQ(copy.parent(), stage) << "made beside the character";
    EXPECT_EQ(&ragdoll.animator(), copy.GetComponent<Animator>());
    EXPECT_TRUE(copy.GetComponentsInChildren<Renderer>().empty());
    EXPECT_TRUE(copy.GetComponentsInChildren<RigidBody>().empty());
    EXPECT_TRUE(copy.GetComponentsInChildren<Collider>().empty());
    EXPECT_TRUE(copy.GetComponentsInChildren<Joint>().empty());
    EXPECT_FALSE(animator->enabled()) << "the character's own animator is off";
    EXPECT_EQ(character->GetComponentsInChildren<RigidBody>().size(), 11u)
        << "the character keeps its rig";
    for (HumanBone bone : kPaired) {
        EXPECT_TRUE(ragdoll.IsPaired(bone)) << HumanBoneName(bone);
        EXPECT_TRUE(ragdoll.IsBoneActive(bone));
        EXPECT_TRUE(Body(bone).isKinematic()) << HumanBoneName(bone);
    }
    // A rig without fingers pairs none; freeing such a bone changes nothing.
    EXPECT_FALSE(ragdoll.IsPaired(HumanBone::LeftThumbProximal));
    // The bone has no partner, so it reads as inactive whatever is set, and the loop after it
    // shows that the request did not spill over to a paired bone.
    ragdoll.SetBoneActive(HumanBone::LeftThumbProximal, false);
    EXPECT_FALSE(ragdoll.IsBoneActive(HumanBone::LeftThumbProximal));
    for (HumanBone bone : kPaired) EXPECT_TRUE(Body(bone).isKinematic());
}

TEST_F(Character, FollowingBonesTakeTheAnimatedPose) {
    ActiveRagdoll& ragdoll = ActiveRagdoll::GenerateActiveRagdoll(*animator, true);
    Run(20);
    Animator& driver = ragdoll.animator();
    for (HumanBone bone : kPaired) {
        const Transform& driven = *driver.GetBoneTransform(bone);
        // World positions must agree because positions are copied too; rotations are compared
        // locally, where a quaternion and its negative count as the same.
        EXPECT_LT(glm::distance(Bone(bone).position(), driven.position()), 1e-4f)
            << HumanBoneName(bone);
        EXPECT_NEAR(std::abs(glm::dot(Bone(bone).localRotation(), driven.localRotation())), 1.f,
                    1e-5f);
    }
    // Two skeletons resting in the same pose would pass the loop above as well. The raised arm
    // proves that the clip has moved them.
    EXPECT_GT(std::abs(Bone(HumanBone::LeftUpperArm).localEulerAngles().z), 20.f)
        << "the wave is playing";
}

TEST_F(Character, WithoutMovePositionOnlyRotationsAreCopied) {
    // Taken before the ragdoll exists, as the value the hips must keep exactly.
    const Vec3 hipsLocal = Bone(HumanBone::Hips).localPosition();
    ActiveRagdoll& ragdoll = ActiveRagdoll::GenerateActiveRagdoll(*animator, false);
    Run(15);  // the clip bobs the hips up and down
    EXPECT_EQ(Bone(HumanBone::Hips).localPosition(), hipsLocal);
    // The driving hips have left this position, so the equality above is not just the result of a
    // clip that stands still.
    EXPECT_NE(ragdoll.animator().GetBoneTransform(HumanBone::Hips)->localPosition(), hipsLocal);
    const Transform& driven = *ragdoll.animator().GetBoneTransform(HumanBone::LeftUpperArm);
    EXPECT_NEAR(
        std::abs(glm::dot(Bone(HumanBone::LeftUpperArm).localRotation(), driven.localRotation())),
        1.f, 1e-5f);
}

// Each bone is switched on its own. Freeing the hips makes only their body dynamic, and the spine
// goes on matching the animation in world space even though the hips drift at least 0.01 away from
// theirs.
TEST_F(Character, FreeingTheHipsLeavesOnlyThemToPhysics) {
    ActiveRagdoll& ragdoll = ActiveRagdoll::GenerateActiveRagdoll(*animator, true);
    Run(5);
    ragdoll.SetBoneActive(HumanBone::Hips, false);
    EXPECT_FALSE(Body(HumanBone::Hips).isKinematic());
    for (HumanBone bone : kPaired) {
        if (bone != HumanBone::Hips) {
            EXPECT_TRUE(Body(bone).isKinematic()) << HumanBoneName(bone);
        }
    }
    Run(30);
    const Transform& drivenSpine = *ragdoll.animator().GetBoneTransform(HumanBone::Spine);
    EXPECT_LT(glm::distance(Bone(HumanBone::Spine).position(), drivenSpine.position()), 1e-4f)
        << "the spine still follows the animation";
    const Transform& drivenHips = *ragdoll.animator().GetBoneTransform(HumanBone::Hips);
    EXPECT_GT(glm::distance(Bone(HumanBone::Hips).position(), drivenHips.position()), 0.01f)
        << "the hips went their own way";
}

TEST_F(Character, SwitchingBetweenAnimationAndPhysicsNeverJumps) {
    ActiveRagdoll& ragdoll = ActiveRagdoll::GenerateActiveRagdoll(*animator, true);
    Run(20);
    // Animation to physics: the first simulated frames start from the animated pose; each bone
    // moves no more than a falling body does in a frame.
    std::map<HumanBone, Vec3> before = Pose();
    ragdoll.SetAllBoneActive(false);
    for (int frame = 0; frame < 6; ++frame) {
        Run(1);
        const std::map<HumanBone, Vec3> now = Pose();
        EXPECT_LT(LargestMove(before, now), 0.08f) << "frame " << frame << " after letting go";
        before = now;
    }
    // Two seconds to come to rest. The head then has to be below 0.6, against more than 1.4 when
    // it stands again at the end.
    Run(120);
    EXPECT_LT(Bone(HumanBone::Head).position().y, 0.6f) << "the character has fallen";
    for (HumanBone bone : kPaired) EXPECT_FALSE(Body(bone).isKinematic());

    // Physics to animation: from the very next frame every bone stands on the animated pose, and
    // stays there (no body drags it off again).
    ragdoll.SetAllBoneActive(true);
    for (int frame = 0; frame < 10; ++frame) {
        Run(1);
        for (HumanBone bone : kPaired) {
            const Transform& driven = *ragdoll.animator().GetBoneTransform(bone);
            // A fatal check, so the first bone that is off ends the test instead of reporting up
            // to 110 mismatches from the two loops.
            ASSERT_LT(glm::distance(Bone(bone).position(), driven.position()), 1e-4f)
                << HumanBoneName(bone) << " frame " << frame << " after taking the animation back";
        }
    }
    EXPECT_GT(Bone(HumanBone::Head).position().y, 1.4f) << "standing again";
}
