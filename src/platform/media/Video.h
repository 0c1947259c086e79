#pragma once
// Video sources: a stream that plays a local video file, and a camera. Each hands its frames to
// the sinks attached to it (video textures) on the main thread, at the source's own pace on the
// platform clock: the headless host's virtual clock makes playback the same on every run.
//
//   auto stream = makeRef<NetStream>();
//   stream->setClient(makeRef<NetStreamClient>(Callback([](const Value& info) { ... info["width"] ... })));
//   stream->addEventListener(NetStream::NET_STATUS, Callback([](NativeStatusEvent* e) { ... e->code() ... }));
//   Ref<Texture> video = lumen::Texture::fromNetStream(stream, 1, onReady);
//   stream->play("intro.mp4");
//
// A stream's timers and completions end with it: whoever plays a stream keeps a reference to it
// (a video texture that restores itself after a lost context does).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/runtime/Completions.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace platform {

// One picture of a source: opaque ARGB words (alpha in the top byte), width × height, row 0 at the
// top. Valid during the call that hands it over.
struct VideoFrame {
    int width = 0, height = 0;
    const uint32_t* pixels = nullptr;
};

class VideoSource;

// What a source hands its frames to.
class VideoSink {
public:
    VideoSink() = default;
    VideoSink(const VideoSink&) = delete;
    VideoSink& operator=(const VideoSink&) = delete;

    virtual void showFrame(const VideoFrame& frame) = 0;
    // The source this sink is attached to; null when none (or when it went away).
    VideoSource* source() const noexcept { return mSource; }

protected:
    virtual ~VideoSink();

private:
    friend class VideoSource;
    VideoSource* mSource = nullptr;
};

class VideoSource : public NativeEventDispatcher {
public:
    // A sink takes frames from one source at a time: attaching it here detaches it from its last.
    void attach(VideoSink* sink);
    void detach(VideoSink* sink);
    // The frame shown last; width 0 before the first one.
    VideoFrame currentFrame() const noexcept;

protected:
    VideoSource() = default;
    ~VideoSource() override;
    // Keeps the frame as the current one and hands it to every sink.
    void deliver(int width, int height, std::vector<uint32_t>&& pixels);

    // Ends with the source: its timers and completions are dropped then.
    Lifeline mLifeline;

private:
    std::vector<VideoSink*> mSinks;
    std::vector<uint32_t> mPixels;
    int mWidth = 0, mHeight = 0;
};

// What a stream reports its metadata to. With a callback it passes the metadata on; without, it
// takes it and ignores it.
class NetStreamClient : public Object {
public:
    explicit NetStreamClient(Callback onMetaData = {}) : mOnMetaData(std::move(onMetaData)) {}
    std::string qualifiedClassName() const override { return "Object"; }
    // The stream's metadata once it is known: an object with "width" and "height" (pixels),
    // "duration" (seconds, 0 when unknown), "framerate" (frames a second, 0 when unknown) and
    // "videocodecid" (the codec's name).
    virtual void onMetaData(const Value& info) { execute(mOnMetaData, info); }

private:
    Callback mOnMetaData;
};

namespace video {
class Decoder;
}

// Plays a local video file (any container and codec FFmpeg decodes) into the attached sinks. Only
// the video track is played. Status reports arrive as "netStatus" events (NativeStatusEvent) with
// these codes:
//   "NetStream.Play.Start"                  the file opened; metadata and the first frame follow
//   "NetStream.Play.Stop"                   the last frame was shown
//   "NetStream.Play.StreamNotFound"         (error) no file at the path
//   "NetStream.Play.FileStructureInvalid"   (error) the file is damaged (cut short too) or of no
//                                           known kind
//   "NetStream.Play.NoSupportedTrackFound"  (error) no video track that can be decoded
//   "NetStream.Play.Failed"                 (error) decoding failed part way, or a frame is larger
//                                           than a texture; playback stops
//   "NetStream.Pause.Notify", "NetStream.Unpause.Notify"
// Every report and every frame comes between frames of the host, never inside a call on the
// stream.
class NetStream : public VideoSource {
public:
    static inline const std::string NET_STATUS = "netStatus";

    NetStream();
    ~NetStream() override;
    std::string qualifiedClassName() const override { return "native.net::NetStream"; }

    // The object the stream reports to: the stream itself until another one is set (null sets the
    // stream itself again).
    Object* client() noexcept { return mClient ? mClient.get() : this; }
    void setClient(Ref<Object> client) noexcept { mClient = std::move(client); }
    // Whether the stream itself takes its metadata, as a stream class of an application may.
    virtual bool hasOnMetaData() const { return false; }
    // The metadata, when the stream is its own client and hasOnMetaData().
    virtual void onMetaData(const Value& info) { (void)info; }

    // Starts playing the file at path from its beginning (what played before stops). The file is
    // opened between frames; its first frame shows at once, each later one when its time on the
    // platform clock has come. Frames whose time passed while the host was busy are skipped. A
    // turn between host frames decodes a few frames at most and converts only the one it shows,
    // so a stream behind its time (or a file whose frames all carry one time) catches up over
    // several host frames rather than holding one up.
    void play(const std::string& path);
    // Holds the current frame until resume(); nothing when not playing.
    void pause();
    void resume();
    void togglePause();
    // Stops playing and closes the file; the sinks keep the frame they show.
    void close();
    // The time of the frame shown, in seconds from the start of the file.
    double time() const noexcept { return mTime; }
    bool playing() const noexcept { return mDecoder != nullptr && !mPaused; }

private:
    struct Pending;
    void open(const std::string& path, uint64_t generation);
    void showDueFrames();
    // A timer for the next frame's time (now when it is not decoded yet).
    void schedule();
    void stop();
    // Reports now (the stream is inside a completion or a timer), or between frames.
    void status(const std::string& code, const std::string& level = "status");
    void postStatus(const std::string& code);
    void reportMetaData(const Value& info);

    Ref<Object> mClient;
    std::unique_ptr<video::Decoder> mDecoder;
    std::unique_ptr<Pending> mPending;  // the next frame, decoded ahead of its time
    uint64_t mGeneration = 0;  // counts play() and close(): work of an earlier one is dropped
    uint32_t mTimer = 0;
    double mStartMs = 0;  // the platform clock at the file's time 0
    double mTime = 0;
    bool mPaused = false;
    double mPausedAtMs = 0;
};

// A camera, captured through V4L2. getCamera opens a video capture device; its frames are taken
// on the main thread at the requested rate on the platform clock. "status" events
// (NativeStatusEvent) report "Camera.Unmuted" with the first frame and "Camera.Failed" (error) when
// the device stops working.
class Camera : public VideoSource {
public:
    static inline const std::string STATUS = "status";

    ~Camera() override;
    std::string qualifiedClassName() const override { return "native.media::Camera"; }

    // The V4L2 capture devices, as paths ("/dev/video0", …).
    static std::vector<std::string> names();
    // Opens the device at name (empty: the first capture device) asking for about width × height
    // pixels at fps frames a second. IllegalOperationError saying why when there is no capture
    // device or it cannot be opened.
    static Ref<Camera> getCamera(const std::string& name = "", int width = 640, int height = 480, double fps = 30);

    const std::string& name() const noexcept { return mName; }
    int width() const noexcept { return mWidth; }
    int height() const noexcept { return mHeight; }

protected:
    // For sources that stand in for a device (tests).
    Camera(std::string name, int width, int height);
    // Hands a captured frame to the sinks (from the capture loop, or a stand-in).
    void capture(std::vector<uint32_t>&& pixels) { deliver(mWidth, mHeight, std::move(pixels)); }

private:
    struct Device;
    void poll();
    std::unique_ptr<Device> mDevice;
    std::string mName;
    int mWidth = 0, mHeight = 0;
    double mPollMs = 33;
    uint32_t mTimer = 0;
    bool mCapturing = false;
};

}  // namespace platform
