#pragma once
#include <string>

#include "devodeVuder/animation/AnimationState.h"
#include "platform/native/NativeEvent.h"

namespace devodeVuder {

// A fade, start, completion or loop of an animation state, dispatched on its armature.
class AnimationEvent : public platform::NativeEvent {
public:
    static inline const std::string FADE_IN = "fadeIn";
    static inline const std::string FADE_OUT = "fadeOut";
    static inline const std::string START = "start";
    static inline const std::string COMPLETE = "complete";
    static inline const std::string LOOP_COMPLETE = "loopComplete";
    static inline const std::string FADE_IN_COMPLETE = "fadeInComplete";
    static inline const std::string FADE_OUT_COMPLETE = "fadeOutComplete";
    static const std::string& MOVEMENT_CHANGE() { return FADE_IN; }

    explicit AnimationEvent(std::string type, bool cancelable = false)
        : NativeEvent(std::move(type), false, cancelable) {}
    std::string qualifiedClassName() const override { return "devodeVuder.events::AnimationEvent"; }

    // The dispatching armature, or null.
    Armature* armature() const;
    std::string animationName() const;
    std::string movementID() const { return animationName(); }
    platform::Ref<platform::NativeEvent> clone() const override;

    // The AnimationState that caused the event, or the FastAnimationState of a fast armature.
    platform::Ref<platform::Object> animationState;

protected:
    ~AnimationEvent() override = default;
};

}  // namespace devodeVuder
