/*
 * Plays sounds as timers: a voice is an entry in mVoices plus one timeout on the platform clock,
 * and no samples are kept. load reads the file only for its length and calls done before it
 * returns. A voice leaves the map through end when its timer fires or through stop, and only end
 * reports it to its owner.
 */
#include "platform/audio/SilentAudio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Timers.h"
#include "platform/audio/Mp3Info.h"

namespace platform::audio {

namespace {
struct SilentClip : Clip {
    std::string file;
};
}  // namespace

// The timers call back into this object, so they are cancelled first; voices cut off here get no
// ended call.
SilentAudio::~SilentAudio() {
    for (const auto& [id, voice] : mVoices) clearTimeout(voice.timer);
}

void SilentAudio::load(const std::string& file, std::function<void(LoadResult)> done) {
    if (const std::string why = refusedSoundFile(file); !why.empty()) return done({nullptr, why});
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return done({nullptr, "cannot read the file"});
    const std::streamoff size = in.tellg();
    // Checked again on the open stream, as the file may have changed since refusedSoundFile looked
    // at it.
    if (size < 0 || uint64_t(size) > MAX_SOUND_FILE_BYTES) return done({nullptr, "cannot read the file"});
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return done({nullptr, "cannot read the file"});
    const std::optional<double> length = mp3LengthMs(bytes.data(), bytes.size());
    if (!length) return done({nullptr, "not an MP3 file"});
    auto clip = std::make_shared<SilentClip>();
    clip->lengthMs = *length;
    clip->file = file;
    done({clip, ""});
}

uint64_t SilentAudio::play(const std::shared_ptr<Clip>& clip, double startMs, int32_t loops, double volume, double pan,
                           std::function<void()> ended) {
    auto* silent = dynamic_cast<SilentClip*>(clip.get());
    if (!silent) return 0;
    const double now = clock().nowMs();
    const double from = std::clamp(startMs, 0.0, clip->lengthMs);
    // A 1000 ms clip started at 250 with loops 2 lasts (1000 - 250) * 3 = 2250 ms; negative loops
    // count as 0.
    const double duration = (clip->lengthMs - from) * (std::max(loops, 0) + 1.0);
    const uint64_t id = mNextVoice++;
    const uint32_t timer = setTimeout(mLifeline, Callback([this, id] { end(id); }), duration);
    mVoices.emplace(id, Voice{silent->file, now, from, clip->lengthMs, timer, std::move(ended)});
    mLog.push_back({"play", silent->file, now, volume, pan, from, loops});
    return id;
}

void SilentAudio::end(uint64_t id) {
    const auto it = mVoices.find(id);
    if (it == mVoices.end()) return;
    // Moved out and called last, when the voice is already gone, so a callback that starts or
    // stops sounds finds the map consistent.
    std::function<void()> ended = std::move(it->second.ended);
    mLog.push_back({"end", it->second.file, clock().nowMs()});
    mVoices.erase(it);
    if (ended) ended();
}

void SilentAudio::stop(uint64_t voice) {
    const auto it = mVoices.find(voice);
    if (it == mVoices.end()) return;
    clearTimeout(it->second.timer);
    mLog.push_back({"stop", it->second.file, clock().nowMs()});
    mVoices.erase(it);
}

void SilentAudio::setVolume(uint64_t voice, double volume, double pan) {
    const auto it = mVoices.find(voice);
    if (it == mVoices.end()) return;
    mLog.push_back({"volume", it->second.file, clock().nowMs(), volume, pan});
}

double SilentAudio::position(uint64_t voice) const {
    const auto it = mVoices.find(voice);
    if (it == mVoices.end()) return 0;
    const Voice& v = it->second;
    const double played = clock().nowMs() - v.startedMs;
    const double loopLength = v.lengthMs - v.startMs;
    if (loopLength <= 0) return v.startMs;
    // Each round starts at startMs again: with a 1000 ms clip from 250, 900 ms played gives 250 +
    // 900 mod 750 = 400.
    return v.startMs + std::fmod(played, loopLength);
}

}  // namespace platform::audio
