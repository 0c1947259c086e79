#pragma once
// The library-internal access of the fast armature family: members that the family's classes and
// the factories share, and that users do not call, are protected, and the classes name each
// other as friends through the lists below (one list per class, as a class may not name itself).

namespace devodeVuder {

class BaseFactory;
class FastAnimation;
class FastAnimationState;
class FastArmature;
class FastBone;
class FastBoneTimelineState;
class FastDVObject;
class FastSlot;
class FastSlotTimelineState;
class LumenFactory;
class LumenFastSlot;

}  // namespace devodeVuder

#define DEVODEVUDER_FAST_FRIEND(name) friend class ::devodeVuder::name;
#define DEVODEVUDER_FAST_FRIENDS_COMMON \
    DEVODEVUDER_FAST_FRIEND(BaseFactory) DEVODEVUDER_FAST_FRIEND(LumenFactory) DEVODEVUDER_FAST_FRIEND(LumenFastSlot)

#define DEVODEVUDER_FAST_FRIENDS_OF_FastDVObject                                                         \
    DEVODEVUDER_FAST_FRIENDS_COMMON DEVODEVUDER_FAST_FRIEND(FastAnimation) DEVODEVUDER_FAST_FRIEND(FastAnimationState) \
    DEVODEVUDER_FAST_FRIEND(FastArmature) DEVODEVUDER_FAST_FRIEND(FastBone)                                 \
    DEVODEVUDER_FAST_FRIEND(FastBoneTimelineState) DEVODEVUDER_FAST_FRIEND(FastSlot)                       \
    DEVODEVUDER_FAST_FRIEND(FastSlotTimelineState)
#define DEVODEVUDER_FAST_FRIENDS_OF_FastBone                                                             \
    DEVODEVUDER_FAST_FRIENDS_COMMON DEVODEVUDER_FAST_FRIEND(FastAnimation) DEVODEVUDER_FAST_FRIEND(FastAnimationState) \
    DEVODEVUDER_FAST_FRIEND(FastArmature) DEVODEVUDER_FAST_FRIEND(FastBoneTimelineState)                   \
    DEVODEVUDER_FAST_FRIEND(FastDVObject) DEVODEVUDER_FAST_FRIEND(FastSlot)                                \
    DEVODEVUDER_FAST_FRIEND(FastSlotTimelineState)
#define DEVODEVUDER_FAST_FRIENDS_OF_FastSlot                                                             \
    DEVODEVUDER_FAST_FRIENDS_COMMON DEVODEVUDER_FAST_FRIEND(FastAnimation) DEVODEVUDER_FAST_FRIEND(FastAnimationState) \
    DEVODEVUDER_FAST_FRIEND(FastArmature) DEVODEVUDER_FAST_FRIEND(FastBone)                                 \
    DEVODEVUDER_FAST_FRIEND(FastBoneTimelineState) DEVODEVUDER_FAST_FRIEND(FastDVObject)                   \
    DEVODEVUDER_FAST_FRIEND(FastSlotTimelineState)
#define DEVODEVUDER_FAST_FRIENDS_OF_FastArmature                                                         \
    DEVODEVUDER_FAST_FRIENDS_COMMON DEVODEVUDER_FAST_FRIEND(FastAnimation) DEVODEVUDER_FAST_FRIEND(FastAnimationState) \
    DEVODEVUDER_FAST_FRIEND(FastBone) DEVODEVUDER_FAST_FRIEND(FastBoneTimelineState)                       \
    DEVODEVUDER_FAST_FRIEND(FastDVObject) DEVODEVUDER_FAST_FRIEND(FastSlot)                                \
    DEVODEVUDER_FAST_FRIEND(FastSlotTimelineState)
#define DEVODEVUDER_FAST_FRIENDS_OF_FastAnimation                                                        \
    DEVODEVUDER_FAST_FRIENDS_COMMON DEVODEVUDER_FAST_FRIEND(FastAnimationState) DEVODEVUDER_FAST_FRIEND(FastArmature) \
    DEVODEVUDER_FAST_FRIEND(FastBone) DEVODEVUDER_FAST_FRIEND(FastBoneTimelineState)                       \
    DEVODEVUDER_FAST_FRIEND(FastDVObject) DEVODEVUDER_FAST_FRIEND(FastSlot)                                \
    DEVODEVUDER_FAST_FRIEND(FastSlotTimelineState)
#define DEVODEVUDER_FAST_FRIENDS_OF_FastAnimationState                                                   \
    DEVODEVUDER_FAST_FRIENDS_COMMON DEVODEVUDER_FAST_FRIEND(FastAnimation) DEVODEVUDER_FAST_FRIEND(FastArmature) \
    DEVODEVUDER_FAST_FRIEND(FastBone) DEVODEVUDER_FAST_FRIEND(FastBoneTimelineState)                       \
    DEVODEVUDER_FAST_FRIEND(FastDVObject) DEVODEVUDER_FAST_FRIEND(FastSlot)                                \
    DEVODEVUDER_FAST_FRIEND(FastSlotTimelineState)
#define DEVODEVUDER_FAST_FRIENDS_OF_FastBoneTimelineState                                                \
    DEVODEVUDER_FAST_FRIENDS_COMMON DEVODEVUDER_FAST_FRIEND(FastAnimation) DEVODEVUDER_FAST_FRIEND(FastAnimationState) \
    DEVODEVUDER_FAST_FRIEND(FastArmature) DEVODEVUDER_FAST_FRIEND(FastBone)                                 \
    DEVODEVUDER_FAST_FRIEND(FastDVObject) DEVODEVUDER_FAST_FRIEND(FastSlot)                                \
    DEVODEVUDER_FAST_FRIEND(FastSlotTimelineState)
#define DEVODEVUDER_FAST_FRIENDS_OF_FastSlotTimelineState                                                \
    DEVODEVUDER_FAST_FRIENDS_COMMON DEVODEVUDER_FAST_FRIEND(FastAnimation) DEVODEVUDER_FAST_FRIEND(FastAnimationState) \
    DEVODEVUDER_FAST_FRIEND(FastArmature) DEVODEVUDER_FAST_FRIEND(FastBone)                                 \
    DEVODEVUDER_FAST_FRIEND(FastBoneTimelineState) DEVODEVUDER_FAST_FRIEND(FastDVObject)                   \
    DEVODEVUDER_FAST_FRIEND(FastSlot)
