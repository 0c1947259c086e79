#include "platform/gpu/VideoTexture.h"

#include "platform/core/Trace.h"
#include "platform/gpu/GpuContext.h"

namespace platform {

VideoTexture::VideoTexture(GpuContext* context)
    : TextureBase(context, gpu::TextureKind::Rectangle, 1, 1, 1, false) {}

VideoTexture::~VideoTexture() { attachSource(nullptr); }

void VideoTexture::releaseDevice() {
    TextureBase::releaseDevice();
    // A released texture takes no more frames; its source may go on playing for others.
    attachSource(nullptr);
}

void VideoTexture::attachNetStream(NetStream* netStream) {
    if (netStream) checkUsable("VideoTexture");
    attachSource(netStream);
}

void VideoTexture::attachCamera(Camera* camera) {
    if (camera) checkUsable("VideoTexture");
    attachSource(camera);
}

void VideoTexture::attachSource(VideoSource* next) {
    if (VideoSource* last = source()) last->detach(this);
    if (!next) return;
    next->attach(this);
    // A source that already shows a frame hands it over between frames, like any later one, so that
    // whoever attached has added its listeners by then.
    if (next->currentFrame().width == 0) return;
    postCompletion(mLifeline, [this, next] {
        if (source() != next) return;
        const VideoFrame frame = next->currentFrame();
        if (frame.width > 0) showFrame(frame);
    });
}

void VideoTexture::showFrame(const VideoFrame& frame) {
    if (!usable()) return;
    const int max = context()->maxTextureSize();
    if (frame.width > max || frame.height > max) {
        if (!mWarnedSize)
            trace("Warning: video frames of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                  " pixels exceed the largest texture (" + std::to_string(max) + "); they are not shown");
        mWarnedSize = true;
        return;
    }
    KeepAlive keep(this);
    if (frame.width != width() || frame.height != height()) resizeDevice(frame.width, frame.height);
    mVideoWidth = frame.width;
    mVideoHeight = frame.height;
    // Opaque frames are their own premultiplied form.
    device()->uploadLevel(0, frame.pixels, frame.width);
    announceReady();
}

}  // namespace platform
