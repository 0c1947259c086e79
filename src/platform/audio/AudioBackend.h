#pragma once
// What plays sounds: a backend decodes sound files into clips and plays clips on voices. Sound,
// SoundChannel and SoundTransform (Sound.h) are the application's side and use the installed
// backend; they never call a backend from any thread but the main one.
//
// A backend may do its work on other threads; it reports back through the callbacks given to it,
// which may be called on any thread (Sound turns them into completions on the main thread).
//
// The process starts with the silent backend (SilentAudio.h), whose sounds play on the platform
// clock without a sound; the window host installs the SDL2_mixer one (sdl/MixerAudio.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::audio {

// A decoded sound, shared by the sound that loaded it and the voices that play it.
struct Clip {
    virtual ~Clip() = default;
    double lengthMs = 0;
};

struct LoadResult {
    std::shared_ptr<Clip> clip;  // null when the load failed
    std::string error;           // why it failed
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts loading and decoding a file; done is called once, on any thread, maybe at once.
    virtual void load(const std::string& file, std::function<void(LoadResult)> done) = 0;
    // Plays the clip from startMs, then loops more times from startMs again, at a volume of 0 … 1
    // and a pan of −1 (left) … 1 (right). ended is called once, on any thread, when the voice has
    // played to its end, and never after stop(). Returns the voice, or 0 when none is free (or the
    // clip is not one of this backend's).
    virtual uint64_t play(const std::shared_ptr<Clip>& clip, double startMs, int32_t loops, double volume, double pan,
                          std::function<void()> ended) = 0;
    // Nothing for a voice that has ended.
    virtual void stop(uint64_t voice) = 0;
    virtual void setVolume(uint64_t voice, double volume, double pan) = 0;
    // Milliseconds into the clip where the voice is now.
    virtual double position(uint64_t voice) const = 0;
};

// Sound files larger than this are no sounds a game ships: decoding one would only fill memory.
inline constexpr uint64_t MAX_SOUND_FILE_BYTES = uint64_t(32) << 20;
// Why the file cannot be a sound to load (missing, not a plain file, too large), or "" when it
// may be one. Backends ask before they read.
std::string refusedSoundFile(const std::string& file);

// The installed backend.
AudioBackend& backend();
// Installs a backend (null: a new silent one); returns the one it replaces.
std::unique_ptr<AudioBackend> setBackend(std::unique_ptr<AudioBackend> backend);

// Installs a backend for the life of a scope.
class AudioScope {
public:
    explicit AudioScope(std::unique_ptr<AudioBackend> b) : mPrevious(setBackend(std::move(b))) {}
    ~AudioScope();
    AudioScope(const AudioScope&) = delete;
    AudioScope& operator=(const AudioScope&) = delete;

private:
    std::unique_ptr<AudioBackend> mPrevious;
};

}  // namespace platform::audio
