#pragma once
// The library-internal access of the fast armature family: members that the family's classes and
// the factories share, and that users do not call, are protected, and the classes name each
// other as friends through the list below, every class but itself (see core/Internal.h; a new
// class of the family joins the list and gets a DEVODEVUDER_SAME_ line).

#include "devodeVuder/core/Internal.h"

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

// F(self, name) for every class of the family, and for the factories and the framework's fast
// slot, which are friends of every one of them.
#define DEVODEVUDER_FAST_CLASSES(F, self)                                                                    \
    F(self, BaseFactory) F(self, LumenFactory) F(self, LumenFastSlot) F(self, FastAnimation)                \
    F(self, FastAnimationState) F(self, FastArmature) F(self, FastBone) F(self, FastBoneTimelineState)      \
    F(self, FastDVObject) F(self, FastSlot) F(self, FastSlotTimelineState)

// The friends of the fast class self.
#define DEVODEVUDER_FAST_FRIENDS_OF(self) DEVODEVUDER_FAST_CLASSES(DEVODEVUDER_FRIEND_UNLESS_SAME, self)

#define DEVODEVUDER_SAME_FastAnimation_FastAnimation ~, 1
#define DEVODEVUDER_SAME_FastAnimationState_FastAnimationState ~, 1
#define DEVODEVUDER_SAME_FastArmature_FastArmature ~, 1
#define DEVODEVUDER_SAME_FastBone_FastBone ~, 1
#define DEVODEVUDER_SAME_FastBoneTimelineState_FastBoneTimelineState ~, 1
#define DEVODEVUDER_SAME_FastDVObject_FastDVObject ~, 1
#define DEVODEVUDER_SAME_FastSlot_FastSlot ~, 1
#define DEVODEVUDER_SAME_FastSlotTimelineState_FastSlotTimelineState ~, 1
