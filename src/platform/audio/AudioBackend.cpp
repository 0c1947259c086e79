/*
 * Holds the process's one audio backend and the check a sound file must pass before it is read.
 * setBackend hands the old backend to its caller, so a caller that drops the result, as
 * ~AudioScope does, destroys it there.
 */
#include "platform/audio/AudioBackend.h"

#include <filesystem>
#include <system_error>

#include "platform/media/Sound.h"
#include "platform/audio/SilentAudio.h"

namespace platform::audio {

namespace {
std::unique_ptr<AudioBackend>& current() {
    static std::unique_ptr<AudioBackend> b = std::make_unique<SilentAudio>();
    return b;
}
}  // namespace

std::string refusedSoundFile(const std::string& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error || !std::filesystem::exists(status)) return "cannot read the file";
    if (!std::filesystem::is_regular_file(status)) return "not a file";
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return "cannot read the file";
    if (size > MAX_SOUND_FILE_BYTES)
        return "larger than " + std::to_string(MAX_SOUND_FILE_BYTES) + " bytes";
    return "";
}

AudioBackend& backend() { return *current(); }

std::unique_ptr<AudioBackend> setBackend(std::unique_ptr<AudioBackend> b) {
    // Voices belong to the backend that plays them: what plays stops before the switch.
    stopAllSounds();
    // Substituted before the swap, so current() never becomes null and backend() can dereference
    // it.
    if (!b) b = std::make_unique<SilentAudio>();
    std::swap(b, current());
    return b;
}

AudioScope::~AudioScope() { setBackend(std::move(mPrevious)); }

}  // namespace platform::audio
