/*
 * Loads sound files and plays them through the audio backend. Load results and ends of playback
 * are posted to the completion queue under the object's lifeline, and only there change its state
 * and send events. A channel counts as playing while mVoice is not 0, and the shared list holds a
 * reference to it until it ends or is stopped.
 */
#include "platform/media/Sound.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/storage/Assets.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/audio/AudioBackend.h"

namespace platform {

namespace {
// The channels that play: the platform keeps them alive until they end or stop.
std::vector<Ref<SoundChannel>>& playingChannels() {
    static std::vector<Ref<SoundChannel>> channels;
    return channels;
}

// NaN needs its own answer because std::clamp would hand it back unchanged.
double clampOr(double v, double low, double high, double otherwise) {
    return std::isnan(v) ? otherwise : std::clamp(v, low, high);
}
}  // namespace

// --- SoundChannel ---

SoundChannel::~SoundChannel() {
    if (mVoice) audio::backend().stop(mVoice);
}

double SoundChannel::position() const { return mVoice ? audio::backend().position(mVoice) : mEndPosition; }

Ref<SoundTransform> SoundChannel::soundTransform() const { return makeRef<SoundTransform>(mVolume, mPan); }

void SoundChannel::setSoundTransform(const SoundTransform* transform) {
    deref(transform, "soundTransform");
    // The values are stored as given and clamped only for the backend: a volume of 1.5 plays as 1,
    // yet soundTransform() still reports 1.5.
    mVolume = transform->volume();
    mPan = transform->pan();
    if (mVoice)
        audio::backend().setVolume(mVoice, clampOr(mVolume, 0, 1, 0), clampOr(mPan, -1, 1, 0));
}

void SoundChannel::stop() {
    if (!mVoice) return;
    KeepAlive keep(this);
    // Read before the voice is given up, since position() answers from mEndPosition once mVoice is
    // 0.
    mEndPosition = audio::backend().position(mVoice);
    audio::backend().stop(std::exchange(mVoice, 0));
    leavePlaying();
}

void SoundChannel::ended() {
    // A stop() that ran after this completion was posted has cleared mVoice, so no event follows
    // it.
    if (!mVoice) return;
    mVoice = 0;
    mEndPosition = mLengthMs;
    KeepAlive keep(this);
    leavePlaying();
    dispatchEvent(makeRef<NativeEvent>(SOUND_COMPLETE).get());
}

void SoundChannel::leavePlaying() {
    auto& channels = playingChannels();
    const auto it = std::find_if(channels.begin(), channels.end(), [this](const Ref<SoundChannel>& c) { return c.get() == this; });
    // The callers keep the channel alive: the list may have been its last holder.
    if (it != channels.end()) channels.erase(it);
}

void stopAllSounds() {
    std::vector<Ref<SoundChannel>> channels;
    // Emptying the shared list first leaves the loop a private copy, which also keeps the channels
    // alive until the function returns.
    channels.swap(playingChannels());
    for (const Ref<SoundChannel>& c : channels)
        if (c->mVoice) {
            c->mEndPosition = audio::backend().position(c->mVoice);
            audio::backend().stop(std::exchange(c->mVoice, 0));
        }
}

// --- Sound ---

Sound::Sound(const std::string& path) { load(path); }

Sound::~Sound() = default;

double Sound::length() const noexcept { return mClip ? mClip->lengthMs : 0; }

void Sound::load(const std::string& path) {
    // After a failed load both are unset again, so another load is accepted.
    if (mLoading || mClip) throw IllegalOperationError("A sound loads only once: " + path);
    // Resolved before any member changes: if this throws, the sound is still free to load.
    const std::string file = resolveAsset(path);
    mUrl = path;
    mLoading = true;
    audio::backend().load(file, [watch = mLifeline.watch(), this](audio::LoadResult result) {
        CompletionQueue::instance().post(watch, [this, result = std::move(result)] {
            loadFinished(result.clip, result.error);
        });
    });
}

void Sound::loadFinished(std::shared_ptr<audio::Clip> clip, const std::string& error) {
    // Cleared before the events go out, so an "ioError" listener can call load() again.
    mLoading = false;
    if (!clip) {
        trace("Cannot load the sound", mUrl + ":", error);
        dispatchEvent(makeRef<NativeErrorEvent>(IO_ERROR, "Cannot load the sound " + mUrl + ": " + error).get());
        return;
    }
    // Set before the event, so a "complete" listener can already play the sound.
    mClip = std::move(clip);
    dispatchEvent(makeRef<NativeEvent>(COMPLETE).get());
}

Ref<SoundChannel> Sound::play(double startTime, int32_t loops, const SoundTransform* transform) {
    if (!mClip) return nullptr;
    Ref<SoundChannel> channel(new SoundChannel());
    if (transform) {
        channel->mVolume = transform->volume();
        channel->mPan = transform->pan();
    }
    channel->mLengthMs = mClip->lengthMs;
    SoundChannel* raw = channel.get();
    // In a clip of 3000 ms, a start of 5000 becomes 3000 and one of -20 becomes 0; negative loops
    // count as 0. The callback holds a plain pointer, so it does not itself keep the channel
    // alive.
    const uint64_t voice = audio::backend().play(
        mClip, clampOr(startTime, 0, mClip->lengthMs, 0), std::max(loops, 0), clampOr(channel->mVolume, 0, 1, 0),
        clampOr(channel->mPan, -1, 1, 0), [watch = channel->mLifeline.watch(), raw] {
            CompletionQueue::instance().post(watch, [raw] { raw->ended(); });
        });
    // The channel is dropped here with mVoice still 0, so its destructor stops nothing.
    if (voice == 0) return nullptr;
    channel->mVoice = voice;
    playingChannels().push_back(channel);
    return channel;
}

}  // namespace platform
