#pragma once
// Sounds: loading a sound file, playing it on a channel with a volume and a pan, stopping the
// channel, and the events "complete" (the file has loaded), "ioError" (it could not be) and
// "soundComplete" (a channel has played to its end). The installed audio backend does the work
// (audio/AudioBackend.h); its answers arrive as completions between frames, on the main thread.
//
//   auto music = makeRef<Sound>("res/sound/bgm.mp3");      // starts loading
//   music->addEventListener("complete", Callback([&] {
//       auto transform = makeRef<SoundTransform>(0.3);
//       Ref<SoundChannel> channel = music->play(0, 0, transform.get());
//       channel->addEventListener("soundComplete", ...);
//   }));
//
// A channel that plays stays alive while it plays, whoever else holds it; it lets go once it has
// ended or been stopped.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/Completions.h"
#include "platform/native/NativeEventDispatcher.h"

namespace platform {

namespace audio {
struct Clip;
}

class SoundTransform : public Object {
public:
    // volume: 0 (silent) … 1 (full); pan: −1 (left) … 1 (right). Values outside are used clamped.
    explicit SoundTransform(double volume = 1, double pan = 0) : mVolume(volume), mPan(pan) {}
    std::string qualifiedClassName() const override { return "native.media::SoundTransform"; }

    double volume() const noexcept { return mVolume; }
    void setVolume(double v) noexcept { mVolume = v; }
    double pan() const noexcept { return mPan; }
    void setPan(double v) noexcept { mPan = v; }

private:
    double mVolume, mPan;
};

class SoundChannel : public NativeEventDispatcher {
public:
    static inline const std::string SOUND_COMPLETE = "soundComplete";

    ~SoundChannel() override;
    std::string qualifiedClassName() const override { return "native.media::SoundChannel"; }

    // Milliseconds into the sound; where it stopped once it has stopped or ended.
    double position() const;
    // A copy of the channel's transform; setting one applies its values at once.
    Ref<SoundTransform> soundTransform() const;
    void setSoundTransform(const SoundTransform* transform);
    // Stops the sound; no "soundComplete" follows. Nothing when it has ended already.
    void stop();
    bool playing() const noexcept { return mVoice != 0; }

private:
    friend class Sound;
    friend void stopAllSounds();
    SoundChannel() = default;
    void ended();
    void leavePlaying();

    uint64_t mVoice = 0;
    double mVolume = 1, mPan = 0;
    double mLengthMs = 0;
    double mEndPosition = 0;
    Lifeline mLifeline;
};

class Sound : public NativeEventDispatcher {
public:
    static inline const std::string COMPLETE = "complete";
    static inline const std::string IO_ERROR = "ioError";

    Sound() = default;
    // Starts loading at once (see load).
    explicit Sound(const std::string& path);
    ~Sound() override;
    std::string qualifiedClassName() const override { return "native.media::Sound"; }

    // Starts loading an application file (resolved against the asset root; ArgumentError for a
    // path that leaves it). "complete" follows between frames once it has loaded; when it cannot
    // be loaded, "ioError" (a NativeErrorEvent) instead, and the failure is logged either way.
    // IllegalOperationError when the sound has been loaded or is loading already.
    void load(const std::string& path);
    const std::string& url() const noexcept { return mUrl; }
    bool loaded() const noexcept { return mClip != nullptr; }
    // Milliseconds of sound; 0 until it has loaded.
    double length() const noexcept;

    // Plays the sound from startTime (ms), then loops more times, with the transform's volume and
    // pan (full volume, centred without one). Null when the sound has not loaded (yet) or no
    // channel is free.
    Ref<SoundChannel> play(double startTime = 0, int32_t loops = 0, const SoundTransform* transform = nullptr);

private:
    void loadFinished(std::shared_ptr<audio::Clip> clip, const std::string& error);

    std::string mUrl;
    bool mLoading = false;
    std::shared_ptr<audio::Clip> mClip;
    Lifeline mLifeline;
};

// Stops every channel that plays (no "soundComplete" follows): a host starts and ends this way,
// and the audio backend is switched this way.
void stopAllSounds();

}  // namespace platform
