#pragma once
#include <string>

#include "platform/native/NativeEventDispatcher.h"

namespace devodeVuder {

// The one dispatcher of every armature's sound events.
class SoundEventManager : public platform::NativeEventDispatcher {
public:
    static SoundEventManager* getInstance();
    // Error "Singleton already constructed!" while the shared instance exists.
    SoundEventManager();
    std::string qualifiedClassName() const override { return "devodeVuder.events::SoundEventManager"; }
};

}  // namespace devodeVuder
