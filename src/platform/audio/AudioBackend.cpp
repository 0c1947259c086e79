#include "platform/audio/AudioBackend.h"

#include "platform/Sound.h"
#include "platform/audio/SilentAudio.h"

namespace platform::audio {

namespace {
std::unique_ptr<AudioBackend>& current() {
    static std::unique_ptr<AudioBackend> b = std::make_unique<SilentAudio>();
    return b;
}
}  // namespace

AudioBackend& backend() { return *current(); }

std::unique_ptr<AudioBackend> setBackend(std::unique_ptr<AudioBackend> b) {
    // Voices belong to the backend that plays them: what plays stops before the switch.
    stopAllSounds();
    if (!b) b = std::make_unique<SilentAudio>();
    std::swap(b, current());
    return b;
}

AudioScope::~AudioScope() { setBackend(std::move(mPrevious)); }

}  // namespace platform::audio
