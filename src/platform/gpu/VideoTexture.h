#pragma once
// A texture fed by a video source (a NetStream or a Camera). Each frame the source shows lands in
// the texture, which takes the frame's size, and dispatches "textureReady". Frames are opaque and
// not premultiplied; the texture has no mip levels and is never a render target. A frame larger
// than the profile's largest texture is dropped, with a warning in the log.

#include "platform/media/Video.h"
#include "platform/gpu/TextureBase.h"

namespace platform {

class VideoTexture : public TextureBase, public VideoSink {
public:
    std::string qualifiedClassName() const override { return "native.gpu.textures::VideoTexture"; }
    ~VideoTexture() override;

    // The size of the frames received so far; 0 before the first one.
    int videoWidth() const noexcept { return mVideoWidth; }
    int videoHeight() const noexcept { return mVideoHeight; }
    // Takes frames from the source from now on (its current frame first, between frames of the
    // host); null detaches. A disposed texture refuses.
    void attachNetStream(NetStream* netStream);
    void attachCamera(Camera* camera);

    void showFrame(const VideoFrame& frame) override;

private:
    friend class GpuContext;
    explicit VideoTexture(GpuContext* context);
    void attachSource(VideoSource* source);
    void releaseDevice() override;

    int mVideoWidth = 0, mVideoHeight = 0;
    bool mWarnedSize = false;
};

}  // namespace platform
