#pragma once
// The library's internal access: members that its own classes share and that users do not call
// are protected, and the runtime classes name each other as friends through the lists below (a
// class may not name itself, hence one list per class). A new runtime class joins every list.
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

// For a class outside the list.
#define DEVODEVUDER_INTERNAL_FRIENDS \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_Animation \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_AnimationState \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_Armature \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_BaseFactory \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_Bone \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_DVObject \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_LumenFactory \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_LumenSlot \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_Slot \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_SlotTimelineState \
    friend class ::devodeVuder::Animation;        \
    friend class ::devodeVuder::AnimationState;   \
    friend class ::devodeVuder::Armature;         \
    friend class ::devodeVuder::BaseFactory;      \
    friend class ::devodeVuder::Bone;             \
    friend class ::devodeVuder::DVObject;         \
    friend class ::devodeVuder::LumenFactory;     \
    friend class ::devodeVuder::LumenSlot;        \
    friend class ::devodeVuder::Slot;             \
    friend class ::devodeVuder::TimelineState;    \
    friend class ::devodeVuder::WorldClock;       \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_TimelineState \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::WorldClock;          \
    friend struct ::devodeVuder::TestAccess

#define DEVODEVUDER_INTERNAL_FRIENDS_OF_WorldClock \
    friend class ::devodeVuder::Animation;           \
    friend class ::devodeVuder::AnimationState;      \
    friend class ::devodeVuder::Armature;            \
    friend class ::devodeVuder::BaseFactory;         \
    friend class ::devodeVuder::Bone;                \
    friend class ::devodeVuder::DVObject;            \
    friend class ::devodeVuder::LumenFactory;        \
    friend class ::devodeVuder::LumenSlot;           \
    friend class ::devodeVuder::Slot;                \
    friend class ::devodeVuder::SlotTimelineState;   \
    friend class ::devodeVuder::TimelineState;       \
    friend struct ::devodeVuder::TestAccess
