/*
 * Implements the lookups and copies of the event classes, and the single shared sound event
 * manager. Each clone() builds a new event of the same class from the type, adds the cancelable
 * flag where the constructor takes one, and then copies the class's own fields. The states, bones
 * and armatures are thus shared with the original, not duplicated.
 */
#include "devodeVuder/Armature.h"
#include "devodeVuder/events/AnimationEvent.h"
#include "devodeVuder/events/ArmatureEvent.h"
#include "devodeVuder/events/FrameEvent.h"
#include "devodeVuder/events/SoundEvent.h"
#include "devodeVuder/events/SoundEventManager.h"
#include "devodeVuder/fast/animation/FastAnimationState.h"
#include "platform/core/Error.h"

using platform::makeRef;
using platform::NativeEvent;
using platform::Ref;

namespace devodeVuder {

Armature* AnimationEvent::armature() const { return dynamic_cast<Armature*>(target()); }

std::string AnimationEvent::animationName() const {
    // The two state classes are tried in turn, since the field is a plain Object; with neither, or
    // with null, the name is empty.
    if (auto* state = dynamic_cast<AnimationState*>(animationState.get())) return state->name();
    if (auto* fastState = dynamic_cast<FastAnimationState*>(animationState.get())) return fastState->name;
    return {};
}

Ref<NativeEvent> AnimationEvent::clone() const {
    Ref<AnimationEvent> event = makeRef<AnimationEvent>(type(), cancelable());
    event->animationState = animationState;
    return event;
}

Ref<NativeEvent> ArmatureEvent::clone() const { return makeRef<ArmatureEvent>(type()); }

Armature* FrameEvent::armature() const { return dynamic_cast<Armature*>(target()); }

Ref<NativeEvent> FrameEvent::clone() const {
    Ref<FrameEvent> event = makeRef<FrameEvent>(type(), cancelable());
    event->frameLabel = frameLabel;
    event->bone = bone;
    event->animationState = animationState;
    return event;
}

Ref<NativeEvent> SoundEvent::clone() const {
    Ref<SoundEvent> event = makeRef<SoundEvent>(type(), cancelable());
    // Here the armature is a field and has to be copied, whereas AnimationEvent and FrameEvent
    // derive theirs from the event's target.
    event->armature = armature;
    event->animationState = animationState;
    event->sound = sound;
    return event;
}

namespace {
SoundEventManager* sInstance = nullptr;
}

SoundEventManager::SoundEventManager() {
    // Refuses a second manager once getInstance() has recorded one.
    if (sInstance) throw platform::Error("Singleton already constructed!");
}

SoundEventManager* SoundEventManager::getInstance() {
    if (!sInstance) {
        // Lives as long as the program.
        static Ref<SoundEventManager> instance = makeRef<SoundEventManager>();
        // Recorded only after construction: the constructor throws if the pointer is already set,
        // so setting it earlier would make the first call fail.
        sInstance = instance.get();
    }
    return sInstance;
}

}  // namespace devodeVuder
