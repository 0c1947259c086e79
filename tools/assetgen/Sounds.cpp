/*
 * Synthesises the game's sounds from short tones and leaves them as MP3 files. A named recipe or a
 * pair of note lists becomes a Track, a buffer of samples into which overlapping tones are summed.
 * writeSounds then turns the finished track into WAV bytes, writes them to a scratch folder and
 * has the external encoder convert them. Limiting to the 16-bit range waits until the WAV step, so
 * the order in which tones are added does not matter. Any failure surfaces as an exception, after
 * the scratch folder has been cleared.
 */
#include "Sounds.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "Output.h"

// POSIX leaves it to the program to declare this. The encoder process inherits the environment
// through it.
extern char** environ;

namespace assetgen {

namespace {

// Samples per second. Tone positions, phase steps and the WAV header all depend on it, so pitch
// and length stay right if it changes.
constexpr int RATE = 22050;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// One tone: a pitch glide from f0 to f1 with a short attack and a linear release.
struct Tone {
    // Times are in seconds and pitches in Hz. Both pitches must be above zero, because the glide
    // raises the ratio f1 / f0 to a power.
    double start, length, f0, f1;
    Wave wave = Wave::Sine;
    double volume = 0.5;
    double vibrato = 0;  // depth in semitones, at 6 Hz
};

// A mix buffer whose length is fixed at construction. Samples are left unbounded here and are
// limited in wav().
class Track {
public:
    explicit Track(double seconds) : mSamples(static_cast<size_t>(seconds * RATE), 0.0) {}

    void add(const Tone& t) {
        double phase = 0;
        // The seed comes from the tone's own pitch and start, so a rerun gives the same noise
        // while tones that differ in these usually get different sequences.
        uint32_t noise = 0x12345678u ^ static_cast<uint32_t>(t.f0 * 7 + t.start * 1000);
        double held = 0;
        // The loop also stops at the end of the buffer: a tone that runs past the track is cut
        // there and does not lengthen it.
        size_t first = static_cast<size_t>(t.start * RATE), count = static_cast<size_t>(t.length * RATE);
        for (size_t i = 0; i < count && first + i < mSamples.size(); ++i) {
            double u = double(i) / double(count);
            // The glide is exponential, so equal times cover equal musical intervals: 300 to 900
            // Hz passes about 520 Hz halfway, not 600.
            double f = t.f0 * std::pow(t.f1 / t.f0, u);
            // Dividing by 12 turns semitones into octaves: a depth of 0.5 swings the pitch by
            // about 3 % either way.
            if (t.vibrato) f *= std::pow(2.0, t.vibrato / 12 * std::sin(2 * std::numbers::pi * 6 * double(i) / RATE));
            // Phase is accumulated step by step, in cycles from 0 up to 1. Computing it from the
            // time and the current pitch would distort a glide.
            phase += f / RATE;
            phase -= std::floor(phase);
            double v = 0;
            switch (t.wave) {
            case Wave::Sine: v = std::sin(2 * std::numbers::pi * phase); break;
            case Wave::Square: v = phase < 0.5 ? 0.6 : -0.6; break;
            // Starts at its peak of 1 and reaches -1 at half a cycle; the attack ramp hides that
            // initial jump.
            case Wave::Triangle: v = 4 * std::abs(phase - 0.5) - 1; break;
            case Wave::Saw: v = (2 * phase - 1) * 0.7; break;
            // A phase smaller than one step means it has just wrapped, which happens once a cycle.
            // The i == 0 test gives the tone its first level.
            case Wave::Noise:
                // A new random level at the tone's frequency: low f gives a rumble, high a hiss.
                if (phase < f / RATE || i == 0) {
                    noise = noise * 1664525u + 1013904223u;
                    // The upper 24 bits become a value from -1 up to, but not including, 1.
                    held = double(noise >> 8) / double(1u << 24) * 2 - 1;
                }
                v = held;
                break;
            }
            // The rise takes 5 ms, about 110 samples, and starts from zero, which avoids a click
            // at the start of the tone.
            double attack = std::min(1.0, double(i) / (0.005 * RATE));
            double release = 1 - u;
            mSamples[first + i] += v * t.volume * attack * release;
        }
    }

    // Builds a whole WAV file in memory: a 44-byte header, then two bytes a sample.
    std::vector<uint8_t> wav() const {
        std::vector<uint8_t> out;
        // WAV numbers are little-endian, so the low byte goes first whatever the host's byte
        // order.
        auto put = [&](uint32_t v, int bytes) {
            for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
        };
        uint32_t dataSize = static_cast<uint32_t>(mSamples.size() * 2);
        out.insert(out.end(), {'R', 'I', 'F', 'F'});
        // This size counts what follows the field itself: 4 bytes for WAVE, 24 for the format
        // chunk, 8 for the data chunk's header, then the samples.
        put(36 + dataSize, 4);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put(16, 4);
        put(1, 2);  // PCM
        put(1, 2);  // mono
        put(RATE, 4);
        // Bytes per second, then bytes per frame and bits per sample; the three must agree with
        // one 16-bit channel.
        put(RATE * 2, 4);
        put(2, 2);
        put(16, 2);
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        put(dataSize, 4);
        for (double s : mSamples) {
            // Overlapping tones can sum beyond 1, so the clamp comes before the conversion.
            // Scaling by 30000 keeps the peaks a little under the 16-bit limit.
            long v = std::lround(std::clamp(s, -1.0, 1.0) * 30000);
            put(static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFFu, 2);
        }
        return out;
    }

private:
    std::vector<double> mSamples;
};

// Note 69 is the A at 440 Hz and 12 notes double the pitch, so 84 gives about 1046.5 Hz.
double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Looks the recipe up by name: exact names first, then the prefixes "atk" and "dead", whose next
// character picks a variant. An unknown name throws, so a new entry in writeSounds needs a recipe
// here.
Track effect(const std::string& name) {
    if (name == "click") {
        Track s(0.08);
        s.add({0, 0.05, 1400, 1100, Wave::Square, 0.4});
        return s;
    }
    if (name == "get") {
        Track s(0.4);
        // Notes start 0.08 s apart but last 0.16 s, so neighbours overlap.
        for (int k = 0; k < 3; ++k) s.add({k * 0.08, 0.16, midi(84 + k * 4), midi(84 + k * 4), Wave::Triangle, 0.5});
        return s;
    }
    if (name == "error") {
        Track s(0.35);
        s.add({0, 0.12, 180, 170, Wave::Square, 0.4});
        s.add({0.16, 0.15, 160, 150, Wave::Square, 0.4});
        return s;
    }
    if (name == "open") {
        Track s(0.3);
        s.add({0, 0.25, 300, 900, Wave::Sine, 0.5});
        s.add({0, 0.25, 2000, 4000, Wave::Noise, 0.12});
        return s;
    }
    if (name == "win") {
        Track s(1.0);
        int notes[] = {72, 76, 79, 84};
        for (int k = 0; k < 4; ++k) s.add({k * 0.14, k == 3 ? 0.8 : 0.18, midi(notes[k]), midi(notes[k]), Wave::Square, 0.35});
        return s;
    }
    if (name == "fail") {
        Track s(1.0);
        int notes[] = {67, 64, 60};
        // The last note sags to 0.94 of its pitch, about a semitone down.
        for (int k = 0; k < 3; ++k) s.add({k * 0.22, k == 2 ? 0.7 : 0.26, midi(notes[k]), midi(notes[k]) * (k == 2 ? 0.94 : 1), Wave::Triangle, 0.55});
        return s;
    }
    if (name == "drink") {
        Track s(0.45);
        for (int k = 0; k < 3; ++k) s.add({k * 0.12, 0.1, 400.0 + k * 60, 700.0 + k * 80, Wave::Sine, 0.5});
        return s;
    }
    if (name == "unlock") {
        Track s(0.5);
        s.add({0, 0.04, 2200, 1800, Wave::Square, 0.4});
        s.add({0.08, 0.04, 2000, 1600, Wave::Square, 0.4});
        s.add({0.14, 0.35, 1568, 1568, Wave::Sine, 0.45});
        return s;
    }
    if (name == "door") {
        Track s(0.6);
        s.add({0, 0.4, 90, 150, Wave::Saw, 0.35, 0.5});
        s.add({0.4, 0.18, 110, 50, Wave::Sine, 0.7});
        s.add({0.4, 0.12, 300, 200, Wave::Noise, 0.25});
        return s;
    }
    if (name == "walk" || name == "walk2") {
        Track s(0.3);
        s.add({0, 0.06, 400, 200, Wave::Noise, 0.35});
        if (name == "walk2") s.add({0.14, 0.06, 380, 190, Wave::Noise, 0.3});
        return s;
    }
    if (name == "fuwen") {
        Track s(0.7);
        // Three notes sound together and rise five semitones. At 0.22 each they sum to at most
        // 0.66, below the clamp.
        for (int n : {72, 76, 79}) s.add({0, 0.6, midi(n), midi(n + 5), Wave::Sine, 0.22, 0.3});
        return s;
    }
    if (name.rfind("atk", 0) == 0) {
        Track s(0.45);
        switch (name[3] - '0') {
        case 0:  // a blade
            s.add({0, 0.12, 6000, 2000, Wave::Noise, 0.35});
            s.add({0, 0.15, 320, 110, Wave::Sine, 0.5});
            break;
        case 1:  // a heavy blow
            s.add({0, 0.25, 130, 45, Wave::Sine, 0.8});
            s.add({0, 0.1, 800, 300, Wave::Noise, 0.3});
            break;
        case 2:  // a bite
            s.add({0, 0.08, 700, 350, Wave::Square, 0.35});
            s.add({0.1, 0.08, 650, 320, Wave::Square, 0.35});
            break;
        case 3:  // a storm
            s.add({0, 0.42, 1500, 300, Wave::Noise, 0.45});
            s.add({0, 0.42, 90, 60, Wave::Sine, 0.5});
            break;
        case 4:  // an arrow
            s.add({0, 0.16, 1800, 600, Wave::Sine, 0.45});
            s.add({0.16, 0.03, 3000, 2000, Wave::Noise, 0.3});
            break;
        default:  // magic
            s.add({0, 0.35, 600, 1300, Wave::Sine, 0.4, 0.6});
            s.add({0, 0.35, 900, 1950, Wave::Triangle, 0.2});
            break;
        }
        return s;
    }
    if (name.rfind("dead", 0) == 0) {
        Track s(0.7);
        static constexpr Wave WAVES[6] = {Wave::Triangle, Wave::Square, Wave::Sine, Wave::Saw, Wave::Sine, Wave::Triangle};
        static constexpr double FROM[6] = {400, 300, 250, 350, 500, 220};
        // Indexes both six-entry tables, so the digit must be 0 to 5, as in the names writeSounds
        // passes.
        int k = name[4] - '0';
        // Falling to a quarter of the starting pitch is a drop of two octaves.
        s.add({0, 0.6, FROM[k], FROM[k] / 4, WAVES[k], 0.5});
        if (k == 2) s.add({0, 0.3, 900, 400, Wave::Noise, 0.25});
        return s;
    }
    throw std::runtime_error("no sound recipe for " + name);
}

// A short loop: melody on triangle, bass on sine, four bars of eighth notes.
Track music(const std::vector<int>& melody, const std::vector<int>& bass, double bpm) {
    // A beat lasts 60 / bpm seconds and an eighth half of that: 0.25 s at 120, so 32 notes make an
    // 8-second loop.
    double eighth = 30.0 / bpm;
    Track t(eighth * double(melody.size()));
    // A zero is a rest: nothing is added, but its eighth still passes.
    for (size_t i = 0; i < melody.size(); ++i)
        if (melody[i] > 0) t.add({double(i) * eighth, eighth * 0.95, midi(melody[i]), midi(melody[i]), Wave::Triangle, 0.32});
    // Bass notes share the melody's length evenly, so 8 under 32 eighths last four eighths each.
    // The bass list must not be empty.
    double bassLen = eighth * double(melody.size()) / double(bass.size());
    for (size_t i = 0; i < bass.size(); ++i)
        t.add({double(i) * bassLen, bassLen * 0.98, midi(bass[i]), midi(bass[i]), Wave::Sine, 0.4});
    return t;
}

// Runs the encoder as a child process and waits for it, so the MP3 is finished when this returns.
void encode(const std::string& lame, const std::filesystem::path& wav, const std::filesystem::path& mp3, int kbps) {
    std::string rate = std::to_string(kbps);
    std::vector<std::string> args = {lame, "--quiet", "--noreplaygain", "-m", "m", "-b", rate, wav.string(), mp3.string()};
    std::vector<char*> argv;
    // These pointers refer to the strings in args, which must therefore be complete before this
    // loop and outlive the spawn call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A name without a slash is searched for on PATH. The call returns an error number directly,
    // hence the comparison with zero.
    if (posix_spawnp(&pid, lame.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run " + lame + " (install the Debian package lame, or pass --lame)");
    int status = 0;
    // Death by a signal counts as failure too, not just a non-zero exit code.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(lame + " failed on " + wav.string());
}

}  // namespace

void writeSounds(const std::filesystem::path& folder, const std::string& lame) {
    // The process id keeps two simultaneous runs from sharing, and deleting, one scratch folder.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("gloamreach-assetgen-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::create_directories(folder);
    auto emit = [&](const std::string& name, const Track& track, int kbps) {
        std::filesystem::path wav = scratch / (name + ".wav");
        writeFile(wav, track.wav());
        encode(lame, wav, folder / (name + ".mp3"), kbps);
    };
    try {
        for (const char* name : {"click", "get", "error", "open", "win", "fail", "drink", "unlock", "atk0", "atk1",
                                 "atk2", "atk3", "atk4", "atk5", "dead0", "dead1", "dead2", "dead3", "dead4", "dead5",
                                 "walk2", "fuwen", "walk", "door"})
            emit(name, effect(name), 48);
        // The menu loop in A minor, the dungeon loop slower and lower in D minor.
        emit("bgm",
             music({69, 72, 76, 72, 74, 77, 76, 72, 71, 74, 72, 71, 69, 0, 64, 0, 69, 72, 76, 79, 77, 76, 74, 72, 71,
                    72, 74, 71, 69, 0, 0, 0},
                   {45, 45, 41, 41, 43, 43, 40, 40}, 120),
             64);
        emit("bgm2",
             music({62, 0, 65, 0, 69, 0, 65, 64, 62, 0, 61, 0, 62, 0, 0, 0, 62, 0, 65, 0, 70, 69, 67, 65, 64, 0, 61,
                    0, 62, 0, 0, 0},
                   {38, 38, 34, 34, 36, 33, 38, 38}, 92),
             64);
    } catch (...) {
        // A failed sound must not leave WAV files behind. MP3 files already written stay in the
        // target folder.
        std::filesystem::remove_all(scratch);
        throw;
    }
    std::filesystem::remove_all(scratch);
}

}  // namespace assetgen
