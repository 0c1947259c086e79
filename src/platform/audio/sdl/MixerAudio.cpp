/*
 * Plays sounds through SDL_mixer, with each mixer channel paired to the entry of the same index in
 * mSlots. load only queues a job; one decoder thread turns files into chunks in queue order and
 * calls done there. play takes a slot whose voice is 0, and the voice becomes 0 again when the
 * channel finishes or stop is called. mJobsMutex guards the queue and mMutex the slots. SDL_mixer
 * may hold its own lock while it calls finished, which takes mMutex, so mixer calls here are made
 * without holding mMutex.
 */
#include "platform/audio/sdl/MixerAudio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/core/Error.h"

namespace platform::audio {

namespace {

// The mixer's finish callback is a plain function with no user pointer; this is how it reaches the
// object, which limits the process to one at a time.
MixerAudio* gInstance = nullptr;

struct MixClip : Clip {
    Mix_Chunk* chunk = nullptr;
    ~MixClip() override { Mix_FreeChunk(chunk); }
};

// Bytes of one sample frame (every channel) and frames per second of the open device.
struct DeviceFormat {
    int frameBytes = 4;
    int rate = 44100;
};

DeviceFormat deviceFormat() {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0) return {};
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame; the lower bounds of 1 keep later divisions
    // from dividing by zero.
    return {std::max(1, channels * int(SDL_AUDIO_BITSIZE(format) / 8)), std::max(1, rate)};
}

}  // namespace

MixerAudio::Machine MixerAudio::thisMachine() {
    Machine machine;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) machine.compiled.emplace_back(SDL_GetAudioDriver(i));
    std::error_code error;
    for (std::filesystem::directory_iterator it("/dev/snd", error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with("pcmC")) machine.soundCard = true;
    machine.ossDevice = std::filesystem::exists("/dev/dsp", error);
    return machine;
}

// Keeps SDL's order and drops the drivers that would open without being heard or have no device
// here: pulseaudio, alsa and dummy on a machine with no card leave pulseaudio.
std::vector<std::string> MixerAudio::soundDrivers(const Machine& machine) {
    std::vector<std::string> drivers;
    for (const std::string& name : machine.compiled) {
        if (name == "disk" || name == "dummy") continue;
        if ((name == "alsa" || name == "sndio") && !machine.soundCard) continue;
        if (name == "dsp" && !machine.ossDevice) continue;
        drivers.push_back(name);
    }
    return drivers;
}

namespace {

// Starts SDL's sound with the driver (null: SDL's own choice) and opens the device; the reason
// when it cannot.
std::optional<std::string> openDevice(const char* driver) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (started != 0) return SDL_GetError();
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return std::nullopt;
    const std::string reason = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
}

}  // namespace

MixerAudio::MixerAudio() {
    if (gInstance) throw IllegalOperationError("The sound device is open already");
    Mix_Init(MIX_INIT_MP3);
    std::optional<std::string> failed;
    if (const char* chosen = SDL_getenv("SDL_AUDIODRIVER"); chosen && *chosen) {
        // The user's choice is the only one tried.
        failed = openDevice(nullptr);
        if (failed) failed = std::string("SDL_AUDIODRIVER=") + chosen + ": " + *failed;
    } else {
        const Machine machine = thisMachine();
        std::string tried;
        bool opened = false;
        for (const std::string& driver : soundDrivers(machine)) {
            opened = !openDevice(driver.c_str());
            if (opened) break;
            tried += (tried.empty() ? "tried " : ", ") + driver;
        }
        if (!opened) {
            // Why each driver failed is SDL's detail; what the player can act on is this.
            std::string why = machine.soundCard ? "" : "no sound card";
            if (!tried.empty()) why += (why.empty() ? "" : "; ") + tried;
            failed = why.empty() ? "no sound driver" : why;
        }
    }
    if (failed) {
        // The destructor does not run after a throw from here, so Mix_Init is undone by hand;
        // openDevice has already shut its subsystem.
        Mix_Quit();
        throw Error("no sound device (" + *failed + ")");
    }
    Mix_AllocateChannels(VOICES);
    mSlots.resize(VOICES);
    gInstance = this;
    Mix_ChannelFinished(&MixerAudio::channelFinished);
    // Started last, because the loop asks the open device for its format and uses the queue at
    // once.
    mDecoder = std::thread([this] { decodeLoop(); });
}

MixerAudio::~MixerAudio() {
    {
        std::lock_guard lock(mJobsMutex);
        mClosing = true;
    }
    mJobsReady.notify_all();
    // The decoder may be inside Mix_LoadWAV, which needs the open device, so it is joined before
    // anything closes.
    mDecoder.join();

    // Removed before the halt, so voices cut off here get no ended call.
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    for (Slot& slot : mSlots) Mix_FreeChunk(slot.part);
    mSlots.clear();
    gInstance = nullptr;
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::load(const std::string& file, std::function<void(LoadResult)> done) {
    {
        std::lock_guard lock(mJobsMutex);
        mJobs.push_back({file, std::move(done)});
    }
    mJobsReady.notify_one();
}

void MixerAudio::decodeLoop() {
    const DeviceFormat format = deviceFormat();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mJobsMutex);
            mJobsReady.wait(lock, [this] { return mClosing || !mJobs.empty(); });
            if (mClosing) {
                // What is still waiting never loads: the device has closed.
                for (Job& j : mJobs) j.done({nullptr, "the sound device closed"});
                mJobs.clear();
                // SDL keeps an error text for each thread that used it; this one ends here.
                SDL_TLSCleanup();
                return;
            }
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        if (const std::string why = refusedSoundFile(job.file); !why.empty()) {
            job.done({nullptr, why});
            continue;
        }
        Mix_Chunk* chunk = Mix_LoadWAV(job.file.c_str());
        if (!chunk) {
            job.done({nullptr, Mix_GetError()});
            continue;
        }
        auto clip = std::make_shared<MixClip>();
        clip->chunk = chunk;
        // The chunk is already in the device's format, so 176400 bytes at 4 a frame are 44100
        // frames, or 1000 ms at 44100 Hz.
        clip->lengthMs = static_cast<double>(chunk->alen / Uint32(format.frameBytes)) * 1000.0 / format.rate;
        job.done({clip, ""});
    }
}

void MixerAudio::channelFinished(int channel) {
    if (gInstance) gInstance->finished(channel);
}

void MixerAudio::finished(int channel) {
    std::function<void()> ended;
    {
        std::lock_guard lock(mMutex);
        if (channel < 0 || size_t(channel) >= mSlots.size() || mSlots[size_t(channel)].voice == 0) return;
        Slot& slot = mSlots[size_t(channel)];
        // The slot keeps its clip and part until the next play on this channel, since a mixer
        // callback must not call the mixer to free them.
        slot.voice = 0;
        ended = std::move(slot.ended);
    }
    if (ended) ended();
}

int MixerAudio::slotOf(uint64_t voice) const {
    // 0 marks a free slot, so without this test it would match one. Callers hold mMutex.
    if (voice == 0) return -1;
    for (size_t i = 0; i < mSlots.size(); ++i)
        if (mSlots[i].voice == voice) return static_cast<int>(i);
    return -1;
}

void MixerAudio::applyVolume(int channel, double volume, double pan) {
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)));
    pan = std::clamp(pan, -1.0, 1.0);
    const auto side = [](double v) { return static_cast<Uint8>(std::lround(std::min(1.0, v) * 255)); };
    // Only the far side is turned down: pan 0 gives 255 and 255, pan 0.5 gives 128 left and 255
    // right.
    Mix_SetPanning(channel, side(1 - pan), side(1 + pan));
}

uint64_t MixerAudio::play(const std::shared_ptr<Clip>& clip, double startMs, int32_t loops, double volume, double pan,
                          std::function<void()> ended) {
    auto* mix = dynamic_cast<MixClip*>(clip.get());
    if (!mix) return 0;
    int channel = -1;
    uint64_t voice = 0;
    Slot previous;  // released outside the lock: freeing a chunk takes the mixer's own lock
    {
        std::lock_guard lock(mMutex);
        for (size_t i = 0; i < mSlots.size(); ++i)
            if (mSlots[i].voice == 0) {
                channel = static_cast<int>(i);
                break;
            }
        if (channel < 0) return 0;
        Slot& slot = mSlots[size_t(channel)];
        voice = mNextVoice++;
        // The slot is claimed before the channel starts, so a very short sound that finishes at
        // once still finds its voice and ended. The clip stored in it keeps the samples alive
        // while they play.
        previous = std::exchange(slot, Slot{voice, std::move(ended), clip, nullptr, startMs, clip->lengthMs,
                                            SDL_GetTicks64()});
    }
    Mix_FreeChunk(std::exchange(previous.part, nullptr));
    previous = Slot{};

    // A start inside the sound plays a view of its samples from there on.
    Mix_Chunk* chunk = mix->chunk;
    const DeviceFormat format = deviceFormat();
    // Counted in whole frames so the channels stay in step: 500 ms at 44100 Hz is 22050 frames, or
    // 88200 bytes at 4 a frame.
    const auto offset = std::min<Uint32>(
        mix->chunk->alen, static_cast<Uint32>(startMs / 1000.0 * format.rate) * Uint32(format.frameBytes));
    Mix_Chunk* part = offset > 0 ? Mix_QuickLoad_RAW(mix->chunk->abuf + offset, mix->chunk->alen - offset) : nullptr;
    if (part) {
        part->volume = mix->chunk->volume;
        chunk = part;
    }
    applyVolume(channel, volume, pan);
    const bool started = Mix_PlayChannel(channel, chunk, loops) == channel;
    {
        std::lock_guard lock(mMutex);
        // A failed start empties the slot, and ended is never called for it; previous carries the
        // clip out of the lock.
        Slot& slot = mSlots[size_t(channel)];
        if (started) slot.part = part;
        else previous = std::exchange(slot, Slot{});
    }
    if (started) return voice;
    Mix_FreeChunk(part);
    return 0;
}

void MixerAudio::stop(uint64_t voice) {
    int channel;
    {
        std::lock_guard lock(mMutex);
        channel = slotOf(voice);
        if (channel < 0) return;
        // Cleared before the halt, which runs finished for this channel: it sees voice 0 and
        // returns without calling ended.
        mSlots[size_t(channel)].voice = 0;
        mSlots[size_t(channel)].ended = nullptr;
    }
    Mix_HaltChannel(channel);
}

void MixerAudio::setVolume(uint64_t voice, double volume, double pan) {
    int channel;
    {
        std::lock_guard lock(mMutex);
        channel = slotOf(voice);
    }
    if (channel >= 0) applyVolume(channel, volume, pan);
}

double MixerAudio::position(uint64_t voice) const {
    std::lock_guard lock(mMutex);
    const int channel = slotOf(voice);
    if (channel < 0) return 0;
    const Slot& slot = mSlots[size_t(channel)];
    // Estimated from elapsed ticks, not asked of the device: a 2000 ms clip from 500 after 1700 ms
    // is at 500 + 1700 mod 1500 = 700.
    const double played = static_cast<double>(SDL_GetTicks64() - slot.startedTicks);
    const double loopLength = slot.lengthMs - slot.startMs;
    return loopLength > 0 ? slot.startMs + std::fmod(played, loopLength) : slot.startMs;
}

}  // namespace platform::audio
