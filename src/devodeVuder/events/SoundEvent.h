/*
 * Carries a sound's name to listeners, together with references to the armature and the animation
 * state it concerns.
 */
#pragma once
#include <string>

#include "devodeVuder/animation/AnimationState.h"
#include "platform/native/NativeEvent.h"

namespace devodeVuder {

// A key frame that names a sound; dispatched on the SoundEventManager.
class SoundEvent : public platform::NativeEvent {
public:
    static inline const std::string SOUND = "sound";

    explicit SoundEvent(std::string type, bool cancelable = false) : NativeEvent(std::move(type), false, cancelable) {}
    std::string qualifiedClassName() const override { return "devodeVuder.events::SoundEvent"; }
    platform::Ref<platform::NativeEvent> clone() const override;

    // The constructor fills none of these three, so whoever creates the event sets them before
    // dispatching it.
    platform::Ref<Armature> armature;
    platform::Ref<AnimationState> animationState;
    std::string sound;

protected:
    ~SoundEvent() override = default;
};

}  // namespace devodeVuder
