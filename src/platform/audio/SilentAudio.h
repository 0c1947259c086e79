#pragma once
// The backend of headless runs and tests: sounds play without a sound on the platform clock.
//
// A load reads the file and takes its length from the MP3 frame headers; it completes at once
// (the sound's "complete" then comes with the next completions, between frames). A voice ends
// when as many milliseconds of the platform clock have passed as it has to play — on the virtual
// clock of the headless host, a sound of 1000 ms played in a frame completes in the frame 1000 ms
// later. Every play, stop and end is kept in a log that tests read.

#include <map>
#include <string>
#include <vector>

#include "platform/runtime/Completions.h"
#include "platform/audio/AudioBackend.h"

namespace platform::audio {

class SilentAudio : public AudioBackend {
public:
    struct Entry {
        std::string what;  // "play", "stop", "end" or "volume"
        std::string file;
        double atMs = 0;    // the platform clock
        double volume = 0;  // play only
        double pan = 0;
        double startMs = 0;
        int32_t loops = 0;
    };

    SilentAudio() = default;
    ~SilentAudio() override;

    void load(const std::string& file, std::function<void(LoadResult)> done) override;
    uint64_t play(const std::shared_ptr<Clip>& clip, double startMs, int32_t loops, double volume, double pan,
                  std::function<void()> ended) override;
    void stop(uint64_t voice) override;
    void setVolume(uint64_t voice, double volume, double pan) override;
    double position(uint64_t voice) const override;

    const std::vector<Entry>& log() const noexcept { return mLog; }
    void clearLog() { mLog.clear(); }
    size_t playing() const noexcept { return mVoices.size(); }

private:
    struct Voice {
        std::string file;
        double startedMs;   // the platform clock when it started
        double startMs;     // where in the clip
        double lengthMs;    // of the clip
        uint32_t timer;
        std::function<void()> ended;
    };
    void end(uint64_t id);

    Lifeline mLifeline;
    std::map<uint64_t, Voice> mVoices;
    uint64_t mNextVoice = 1;
    std::vector<Entry> mLog;
};

}  // namespace platform::audio
