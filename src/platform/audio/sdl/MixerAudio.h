#pragma once
// The audio backend of the desktop: SDL2_mixer opens the sound device, decodes MP3 files into
// samples (on a thread of its own, one file after another) and mixes up to 32 voices.
//
// Construction opens the device: Error when there is none (the caller then keeps the silent
// backend). One at a time per process.
//
// The sound driver is SDL_AUDIODRIVER's when that is set; otherwise the first of soundDrivers()
// that opens a device. Trying a driver that cannot work must stay quiet: a machine without sound
// is no fault, so it earns the caller's one line and no more.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioBackend.h"

struct Mix_Chunk;

namespace platform::audio {

class MixerAudio : public AudioBackend {
public:
    static constexpr int VOICES = 32;

    // What the machine offers a sound driver.
    struct Machine {
        std::vector<std::string> compiled;  // SDL's drivers, in SDL's order of preference
        bool soundCard = false;             // an ALSA playback device (/dev/snd/pcmC*)
        bool ossDevice = false;             // /dev/dsp
    };
    static Machine thisMachine();
    // The drivers worth trying, best first: the sound servers always (they fail quietly without
    // a server), the drivers that open the hardware only when it is there (ALSA prints a page of
    // its own errors otherwise), and never the ones that make no sound (disk, dummy).
    static std::vector<std::string> soundDrivers(const Machine& machine);

    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void load(const std::string& file, std::function<void(LoadResult)> done) override;
    uint64_t play(const std::shared_ptr<Clip>& clip, double startMs, int32_t loops, double volume, double pan,
                  std::function<void()> ended) override;
    void stop(uint64_t voice) override;
    void setVolume(uint64_t voice, double volume, double pan) override;
    double position(uint64_t voice) const override;

private:
    struct Slot {
        uint64_t voice = 0;  // 0: free
        std::function<void()> ended;
        std::shared_ptr<Clip> clip;
        Mix_Chunk* part = nullptr;  // a view into the clip from the start position
        double startMs = 0, lengthMs = 0;
        uint64_t startedTicks = 0;
    };
    struct Job {
        std::string file;
        std::function<void(LoadResult)> done;
    };
    static void channelFinished(int channel);
    void finished(int channel);
    void decodeLoop();
    int slotOf(uint64_t voice) const;
    static void applyVolume(int channel, double volume, double pan);

    mutable std::mutex mMutex;  // the slots; never held while calling into the mixer
    std::vector<Slot> mSlots;
    uint64_t mNextVoice = 1;

    std::mutex mJobsMutex;
    std::condition_variable mJobsReady;
    std::deque<Job> mJobs;
    bool mClosing = false;
    std::thread mDecoder;
};

}  // namespace platform::audio
