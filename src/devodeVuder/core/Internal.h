#pragma once
// The library's internal access: members that its own classes share and that users do not call
// are protected, and the runtime classes name each other as friends through the list below. A
// class names every class of the list but itself (a class may not name itself as a friend), which
// the DEVODEVUDER_SAME_ lines tell apart: a new runtime class joins the list and gets one of them.
// TestAccess is defined only by the library's tests.

namespace devodeVuder {

class Animation;
class AnimationState;
class Armature;
class BaseFactory;
class Bone;
class DVObject;
class LumenFactory;
class LumenSlot;
class Slot;
class SlotTimelineState;
class TimelineState;
class WorldClock;
struct TestAccess;

}  // namespace devodeVuder

// F(self, name) for every runtime class.
#define DEVODEVUDER_INTERNAL_CLASSES(F, self)                                                            \
    F(self, Animation) F(self, AnimationState) F(self, Armature) F(self, BaseFactory) F(self, Bone)       \
    F(self, DVObject) F(self, LumenFactory) F(self, LumenSlot) F(self, Slot) F(self, SlotTimelineState) \
    F(self, TimelineState) F(self, WorldClock)

// The friends of the runtime class self.
#define DEVODEVUDER_INTERNAL_FRIENDS_OF(self) \
    DEVODEVUDER_INTERNAL_CLASSES(DEVODEVUDER_FRIEND_UNLESS_SAME, self) friend struct ::devodeVuder::TestAccess
// For a class outside the list.
#define DEVODEVUDER_INTERNAL_FRIENDS DEVODEVUDER_INTERNAL_FRIENDS_OF(None)

#define DEVODEVUDER_SAME_Animation_Animation ~, 1
#define DEVODEVUDER_SAME_AnimationState_AnimationState ~, 1
#define DEVODEVUDER_SAME_Armature_Armature ~, 1
#define DEVODEVUDER_SAME_BaseFactory_BaseFactory ~, 1
#define DEVODEVUDER_SAME_Bone_Bone ~, 1
#define DEVODEVUDER_SAME_DVObject_DVObject ~, 1
#define DEVODEVUDER_SAME_LumenFactory_LumenFactory ~, 1
#define DEVODEVUDER_SAME_LumenSlot_LumenSlot ~, 1
#define DEVODEVUDER_SAME_Slot_Slot ~, 1
#define DEVODEVUDER_SAME_SlotTimelineState_SlotTimelineState ~, 1
#define DEVODEVUDER_SAME_TimelineState_TimelineState ~, 1
#define DEVODEVUDER_SAME_WorldClock_WorldClock ~, 1

// `friend class ::devodeVuder::name;` unless DEVODEVUDER_SAME_self_name is defined, that is,
// unless name is self.
#define DEVODEVUDER_FRIEND_UNLESS_SAME(self, name) \
    DEVODEVUDER_CAT(DEVODEVUDER_FRIEND_WHEN_SAME_, DEVODEVUDER_IS_SAME(self, name))(name)
#define DEVODEVUDER_FRIEND_WHEN_SAME_0(name) friend class ::devodeVuder::name;
#define DEVODEVUDER_FRIEND_WHEN_SAME_1(name)
// 1 when DEVODEVUDER_SAME_a_b expands to "~, 1", which moves the 1 into second place; else 0.
#define DEVODEVUDER_IS_SAME(a, b) DEVODEVUDER_SECOND(DEVODEVUDER_SAME_##a##_##b, 0, ~)
#define DEVODEVUDER_SECOND(...) DEVODEVUDER_SECOND_(__VA_ARGS__)
#define DEVODEVUDER_SECOND_(first, second, ...) second
#define DEVODEVUDER_CAT(a, b) DEVODEVUDER_CAT_(a, b)
#define DEVODEVUDER_CAT_(a, b) a##b
