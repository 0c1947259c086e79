#include "platform/media/Video.h"

#include <algorithm>

#include "platform/runtime/Clock.h"
#include "platform/runtime/NativeGuard.h"
#include "platform/native/NativeStatusEvent.h"
#include "platform/runtime/Timers.h"
#include "platform/core/Trace.h"
#include "platform/video/Ffmpeg.h"

namespace platform {

// ---------------------------------------------------------------------------------------------
// Sources and sinks

VideoSink::~VideoSink() {
    if (mSource) mSource->detach(this);
}

VideoSource::~VideoSource() {
    for (VideoSink* sink : mSinks) sink->mSource = nullptr;
}

void VideoSource::attach(VideoSink* sink) {
    if (!sink || sink->mSource == this) return;
    if (sink->mSource) sink->mSource->detach(sink);
    mSinks.push_back(sink);
    sink->mSource = this;
}

void VideoSource::detach(VideoSink* sink) {
    const auto it = std::find(mSinks.begin(), mSinks.end(), sink);
    if (it == mSinks.end()) return;
    mSinks.erase(it);
    sink->mSource = nullptr;
}

VideoFrame VideoSource::currentFrame() const noexcept { return {mWidth, mHeight, mPixels.data()}; }

void VideoSource::deliver(int width, int height, std::vector<uint32_t>&& pixels) {
    mPixels = std::move(pixels);
    mWidth = width;
    mHeight = height;
    KeepAlive keep(this);
    // A sink's listeners may attach or detach sinks: hand the frame to those attached now, each
    // while it still is.
    const std::vector<VideoSink*> sinks = mSinks;
    for (VideoSink* sink : sinks) {
        if (std::find(mSinks.begin(), mSinks.end(), sink) == mSinks.end()) continue;
        runNativeEvent([&] { sink->showFrame(currentFrame()); });
    }
}

// ---------------------------------------------------------------------------------------------
// NetStream

namespace {
// A frame whose time lies this close ahead counts as due: the timer that waits for it may fire at
// a clock that rounds a hair below the frame's time.
constexpr double DUE_SLACK_MS = 0.001;
// The frames a turn decodes at most. A stream behind its time (a busy host, a file whose frames
// all carry one time) catches up over the next turns, showing the latest frame each turn reached.
constexpr int FRAMES_PER_TURN = 4;
}  // namespace

// The frame decoded ahead of its time (the decoder holds its picture).
struct NetStream::Pending {
    bool ready = false;
    double seconds = 0;
};

NetStream::NetStream() : mPending(std::make_unique<Pending>()) {}

NetStream::~NetStream() {
    if (mTimer) clearTimeout(mTimer);
}

void NetStream::play(const std::string& path) {
    stop();
    const uint64_t generation = ++mGeneration;
    postCompletion(mLifeline, [this, path, generation] { open(path, generation); });
}

void NetStream::close() {
    ++mGeneration;
    stop();
}

void NetStream::stop() {
    if (mTimer) clearTimeout(mTimer);
    mTimer = 0;
    mDecoder.reset();
    mPending->ready = false;
    mPaused = false;
}

void NetStream::pause() {
    if (!mDecoder || mPaused) return;
    mPaused = true;
    mPausedAtMs = clock().nowMs();
    if (mTimer) clearTimeout(mTimer);
    mTimer = 0;
    postStatus("NetStream.Pause.Notify");
}

void NetStream::resume() {
    if (!mDecoder || !mPaused) return;
    mPaused = false;
    // The file's clock stood still while paused.
    mStartMs += clock().nowMs() - mPausedAtMs;
    postStatus("NetStream.Unpause.Notify");
    schedule();
}

void NetStream::togglePause() {
    if (mPaused) resume();
    else pause();
}

void NetStream::open(const std::string& path, uint64_t generation) {
    if (generation != mGeneration) return;
    KeepAlive keep(this);
    try {
        mDecoder = video::openDecoder(path);
    } catch (const video::VideoError& e) {
        trace("[NetStream]", e.message());
        status(e.code(), "error");
        return;
    } catch (const Error& e) {
        trace("[NetStream]", e.message());
        status("NetStream.Play.Failed", "error");
        return;
    }
    mTime = 0;
    mStartMs = clock().nowMs();
    status("NetStream.Play.Start");
    if (generation != mGeneration) return;  // a listener closed the stream or played another file
    reportMetaData(Value::newObject({{"width", Value(mDecoder->width())},
                                     {"height", Value(mDecoder->height())},
                                     {"duration", Value(mDecoder->duration())},
                                     {"framerate", Value(mDecoder->frameRate())},
                                     {"videocodecid", Value(mDecoder->codecName())}}));
    if (generation != mGeneration) return;
    showDueFrames();
}

void NetStream::showDueFrames() {
    mTimer = 0;
    if (!mDecoder || mPaused) return;
    KeepAlive keep(this);
    const uint64_t generation = mGeneration;
    const double now = clock().nowMs();
    Pending& next = *mPending;
    bool due = false;
    bool ended = false;
    std::optional<video::VideoError> failure;
    // Frames whose time passed while the host was busy are skipped: only the latest due one is
    // converted and shown.
    for (int decoded = 0;;) {
        if (!next.ready) {
            if (decoded == FRAMES_PER_TURN) break;
            ++decoded;
            try {
                const video::Decoder::Step step = mDecoder->next(next.seconds);
                if (step == video::Decoder::Step::End) ended = true;
                if (step != video::Decoder::Step::Frame) break;
            } catch (const video::VideoError& e) {
                failure = e;
                break;
            } catch (const Error& e) {
                failure = video::VideoError("NetStream.Play.Failed", e.message());
                break;
            }
            next.ready = true;
        }
        if (mStartMs + next.seconds * 1000.0 > now + DUE_SLACK_MS) break;
        mDecoder->keep();
        mTime = next.seconds;
        next.ready = false;
        due = true;
    }
    std::vector<uint32_t> pixels;
    if (due) {
        try {
            due = mDecoder->picture(pixels);
        } catch (const Error& e) {
            due = false;
            if (!failure) failure = video::VideoError("NetStream.Play.Failed", e.message());
        }
    }
    if (due) deliver(mDecoder->keptWidth(), mDecoder->keptHeight(), std::move(pixels));
    if (generation != mGeneration) return;
    if (failure) {
        trace("[NetStream]", failure->message());
        stop();
        status(failure->code(), "error");
    } else if (ended) {
        stop();
        status("NetStream.Play.Stop");
    } else {
        schedule();
    }
}

void NetStream::schedule() {
    if (mTimer) clearTimeout(mTimer);
    const double at = mPending->ready ? mStartMs + mPending->seconds * 1000.0 - DUE_SLACK_MS : clock().nowMs();
    mTimer = setTimeout(mLifeline, Callback([this] { showDueFrames(); }), at - clock().nowMs());
}

void NetStream::status(const std::string& code, const std::string& level) {
    KeepAlive keep(this);
    auto event = makeRef<NativeStatusEvent>(NET_STATUS, code, level);
    runNativeEvent([&] { dispatchEvent(event.get()); });
}

void NetStream::postStatus(const std::string& code) {
    postCompletion(mLifeline, [this, code] { status(code); });
}

void NetStream::reportMetaData(const Value& info) {
    Object* target = client();
    runNativeEvent([&] {
        if (auto* c = dynamic_cast<NetStreamClient*>(target)) c->onMetaData(info);
        else if (target == this && hasOnMetaData()) onMetaData(info);
        else trace("[NetStream] Warning: the stream's client takes no metadata (onMetaData)");
    });
}

}  // namespace platform
