#pragma once
// Conversion of global data (bone and key-frame transforms in armature space) into what the
// runtime blends: bone transforms relative to the parent, key frames relative to the parent
// bone's pose at the frame's time and to the bone's rest transform, rotations unwrapped between
// key frames, slot draw orders relative to the slot. Runs once per armature at load time.

#include "devodeVuder/objects/ArmatureData.h"

namespace devodeVuder {

class DVDataUtil {
public:
    static void transformArmatureData(ArmatureData& armatureData);
    // Does nothing unless isGlobalData.
    static void transformAnimationData(AnimationData& animationData, ArmatureData& armatureData, bool isGlobalData);
    // Lists the bones without a timeline in the animation, in reverse bone order.
    static void addHideTimeline(AnimationData& animationData, const ArmatureData& armatureData);
    static void transformArmatureDataAnimations(ArmatureData& armatureData);
    static void transformRelativeAnimationData(AnimationData& animationData, ArmatureData& armatureData);

private:
    static void setFrameTransform(const AnimationData& animationData, const ArmatureData& armatureData,
                                  const BoneData& boneData, TransformFrame& frame);
    static void getTimelineTransform(const TransformTimeline& timeline, int32_t position, DVTransform& retult,
                                     bool isGlobal);
};

}  // namespace devodeVuder
