// Video files that could stall the host: every host frame while a hostile clip plays, and the peak
// memory of a clip whose picture grows beyond any texture against the same clip without that.
//
//   still   3000 frames of 640 × 480 that all carry time 0 (all due at once)
//   grows   640 × 480 MPEG-2 at 25 a second whose headers say 16000 × 16000 from frame 10 on
//   plain   the same clip as it was encoded
//
// Each clip plays in a process of its own on the headless host at 60 frames a second; the counters
// are the host frame that opens the file and the longest of the others, in wall time and in
// processor time (target: none over 50 ms; on a busy machine the wall time also counts the waits
// for a processor), its host frames, and its peak resident memory (target: grows within 2 × plain).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/native/NativeStatusEvent.h"
#include "platform/media/Video.h"
#include "platform/host/headless/HeadlessHost.h"
#include "support/ChildProcess.h"
#include "support/VideoClips.h"

namespace {

enum Clip { STILL, GROWS, PLAIN };

// The clips, written once into a folder of their own for the whole run and removed with it.
struct Clips {
    std::filesystem::path folder;
    Clips() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gloamreach-video-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no folder for the clips");
        folder = pattern;
        testsupport::ClipRecipe still;
        still.width = 640;
        still.height = 480;
        still.frames = 3000;
        still.quantiser = 31;
        still.pixel = [](int k, int x, int y) { return uint32_t((x / 40 + y / 40 + k) & 0xFF) << 8; };
        still.time = [](int) { return int64_t(0); };
        testsupport::writeClip(path(STILL), still);
        testsupport::ClipRecipe plain;
        plain.codec = AV_CODEC_ID_MPEG2VIDEO;
        plain.width = 640;
        plain.height = 480;
        plain.fps = 25;
        plain.frames = 20;
        testsupport::writeClip(path(PLAIN), plain);
        testsupport::ClipRecipe grows = plain;
        grows.patch = [](AVPacket& packet, int k) {
            if (k >= 10) testsupport::sayMpeg2Size(packet, 16000, 16000);
        };
        testsupport::writeClip(path(GROWS), grows);
    }
    ~Clips() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string path(Clip clip) const {
        static const char* const names[] = {"still.mkv", "grows.mkv", "plain.mkv"};
        return (folder / names[clip]).string();
    }
    static const Clips& instance() {
        static const Clips clips;
        return clips;
    }
};

// The processor time this thread has taken: a frame's own work, whatever else the machine runs.
double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct Played {
    double openMs = 0, openCpuMs = 0;        // the host frame that opens the file
    double longestMs = 0, longestCpuMs = 0;  // the longest of the others
    int frames = 0;
    long peakKb = 0;
    std::string end;
};

// Plays the clip to its end here; what it measured, as text.
std::string playHere(const std::string& path) {
    platform::HeadlessHost host({.width = 64, .height = 64, .frameRate = 60});
    auto stream = platform::makeRef<platform::NetStream>();
    stream->setClient(platform::makeRef<platform::NetStreamClient>());
    std::string last;
    platform::ScopedConnection listening = stream->addEventListener(
        platform::NetStream::NET_STATUS, platform::Callback([&](platform::NativeStatusEvent* e) { last = e->code(); }));
    stream->play(path);
    Played p;
    while (last.empty() || last == "NetStream.Play.Start") {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        host.step();
        const double cpu = threadCpuMs() - cpuStart;
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (p.frames++ == 0) {
            p.openMs = wall;
            p.openCpuMs = cpu;
        } else {
            p.longestMs = std::max(p.longestMs, wall);
            p.longestCpuMs = std::max(p.longestCpuMs, cpu);
        }
        if (p.frames > 100000) break;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::ostringstream out;
    out << p.openMs << ' ' << p.openCpuMs << ' ' << p.longestMs << ' ' << p.longestCpuMs << ' ' << p.frames << ' '
        << usage.ru_maxrss << ' ' << last;
    return out.str();
}

// Plays the clip to its end in a child process, as one that has played a video before: FFmpeg
// sets up its decoders' tables once a process, and the first video of the run pays for that.
Played play(const std::string& path) {
    static const bool warm = !playHere(Clips::instance().path(PLAIN)).empty();
    (void)warm;
    const testsupport::ChildEnd end = testsupport::runInChild({}, [&path] { return playHere(path); });
    Played played;
    std::istringstream in(end.output);
    in >> played.openMs >> played.openCpuMs >> played.longestMs >> played.longestCpuMs >> played.frames >>
        played.peakKb >> played.end;
    if (!end.trouble.empty()) played.end = end.trouble;
    return played;
}

void BM_VideoHostFrames(benchmark::State& state) {
    const Clip clip = Clip(state.range(0));
    const std::string path = Clips::instance().path(clip);
    Played played;
    for (auto _ : state) played = play(path);
    state.counters["open_frame_ms"] = played.openMs;
    state.counters["open_frame_cpu_ms"] = played.openCpuMs;
    state.counters["longest_frame_ms"] = played.longestMs;
    state.counters["longest_frame_cpu_ms"] = played.longestCpuMs;
    state.counters["host_frames"] = played.frames;
    state.counters["peak_mb"] = double(played.peakKb) / 1024;
    if (clip == GROWS) state.counters["peak_vs_plain"] = double(played.peakKb) / double(play(Clips::instance().path(PLAIN)).peakKb);
    state.SetLabel(played.end);
}
BENCHMARK(BM_VideoHostFrames)
    ->ArgName("clip")
    ->Arg(STILL)
    ->Arg(GROWS)
    ->Arg(PLAIN)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
