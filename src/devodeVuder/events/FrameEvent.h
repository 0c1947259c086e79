#pragma once
#include <string>

#include "devodeVuder/Bone.h"
#include "devodeVuder/animation/AnimationState.h"
#include "platform/native/NativeEvent.h"

namespace devodeVuder {

// A labelled key frame of an animation's own timeline, or of a bone's.
class FrameEvent : public platform::NativeEvent {
public:
    static inline const std::string ANIMATION_FRAME_EVENT = "animationFrameEvent";
    static inline const std::string BONE_FRAME_EVENT = "boneFrameEvent";
    static const std::string& MOVEMENT_FRAME_EVENT() { return ANIMATION_FRAME_EVENT; }

    explicit FrameEvent(std::string type, bool cancelable = false) : NativeEvent(std::move(type), false, cancelable) {}
    std::string qualifiedClassName() const override { return "devodeVuder.events::FrameEvent"; }

    Armature* armature() const;
    platform::Ref<platform::NativeEvent> clone() const override;

    std::string frameLabel;
    // The Bone (a FastBone on a fast armature); null for a frame of the animation's own timeline.
    platform::Ref<platform::Object> bone;
    // The AnimationState, or the FastAnimationState of a fast armature.
    platform::Ref<platform::Object> animationState;

protected:
    ~FrameEvent() override = default;
};

}  // namespace devodeVuder
